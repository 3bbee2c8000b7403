#pragma once

#include "Bank.h"

#include <cstdint>
#include <string>
#include <vector>

class ValueWrites;

namespace movra {
namespace xml {
class oxmlbasestream;
class ixmlbasestream;
} // namespace xml
} // namespace movra

// A node of the data-point tree: a folder or a typed data item. Items hold no value of their
// own; element i of an item lives at `offset` + i * element width in its bank image.
// A node's name is the entry `nameIndex` of the device's name table, which callers pass in.
//
// The tree has no lock of its own; it is used only under the owning device's lock.
class FolderEntry {
public:
    // Finds or creates the bank `bankNumber` in `banks` and reserves `size` bytes at its end.
    // Decoding into a fresh bank map and tree, then swapping both in whole, keeps every
    // node's bank pointer valid (map nodes never move).
    FolderEntry(BankMap& banks, int type, int nameIndex, int bankNumber, std::uint32_t count, std::uint32_t size,
                int itemId);
    virtual ~FolderEntry();

    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;

    // Elements joined by single blanks; the empty text for a folder.
    virtual std::string getValueString() const;
    // The bytes a value text stands for in the item's bank, converted and checked without
    // storing anything: boost::bad_lexical_cast for an element that does not convert,
    // ValueRefused (traced on standard error) for a text the item refuses. Nothing for a folder.
    virtual std::vector<std::uint8_t> valueBytes(const std::string& text) const;
    // Stores bytes that valueBytes gave; does not mark the item for writing.
    void storeBytes(const std::vector<std::uint8_t>& bytes);
    // Stores a value text; does not mark the item for writing. A text the item refuses is
    // traced and changes nothing; one that does not convert throws and changes nothing.
    virtual void setValueString(const std::string& text);
    virtual bool isFolder() const;
    // Full structure form, or the values-only form of the device configuration document.
    virtual void writeStructure(movra::xml::oxmlbasestream& out, const std::vector<std::string>& names,
                                bool valuesOnly) const;
    // Reads this node's content of a values-only document into `writes`, setting nothing; the
    // caller has consumed the start tag and its attributes. A value's text may be character
    // data or one CDATA section.
    virtual void loadValues(movra::xml::ixmlbasestream& in, const std::vector<std::string>& names, ValueWrites& writes);
    virtual void writeLookup(movra::xml::oxmlbasestream& out, const std::string& path) const;
    virtual void writeValue(movra::xml::oxmlbasestream& out) const;
    // Mark the item's bytes to be read from / written to the device.
    virtual void requestUpdate();
    virtual void requestWrite();

    // The node's name in the name table; empty for an index outside it.
    const std::string& nameIn(const std::vector<std::string>& names) const;

    std::uint32_t count; // elements of a data item; 0 for a folder
    std::uint32_t size;  // bytes in the bank: count * element width
    int itemId;          // 0 for a folder
    int type;            // type code; 0xFF for a folder
    int nameIndex;
    int bankNumber;
    Bank* bank; // not owned
    std::uint32_t offset;
};
