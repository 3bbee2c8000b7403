/*
 * Base behaviour of tree nodes, used as-is by folders. The constructor reserves the node's bytes
 * in its bank image, and those bytes are the only store of the value. The base gives the empty
 * text and no bytes for a value, and storing no bytes changes nothing. The writers emit data
 * elements carrying a link id built from the bank number and offset. Update and write requests
 * mark the node's whole byte range in its bank.
 */
#include "FolderEntry.h"

#include "movra/xml/nodewriter.h"
#include "ValueWrites.h"

#include "movra/xml/ixmlbasestream.h"

#include <cstdio>

namespace {

// Only items in banks 2, 3 and 4 appear in the values-only form; all others are left out.
bool inConfigurationBank(int bankNumber)
{
    return bankNumber == 2 || bankNumber == 3 || bankNumber == 4;
}

// Bank 3 at offset 16 gives 3 * 65536 + 16 = 196624, that is 0x00030010.
long long linkId(int bankNumber, std::uint32_t offset)
{
    return (long long)bankNumber * 65536 + offset;
}

} // namespace

// The offset initializer calls through bank, which works only because bank is declared before
// offset in the class.
FolderEntry::FolderEntry(BankMap& banks, int type, int nameIndex, int bankNumber, std::uint32_t count,
                         std::uint32_t size, int itemId)
    : count(count),
      size(size),
      itemId(itemId),
      type(type),
      nameIndex(nameIndex),
      bankNumber(bankNumber),
      bank(&banks[bankNumber]),
      offset(bank->allocate(size))
{}

FolderEntry::~FolderEntry() = default;

std::string FolderEntry::getValueString() const
{
    return std::string();
}

std::vector<std::uint8_t> FolderEntry::valueBytes(const std::string&) const
{
    return {};
}

// An empty vector, as the base valueBytes gives, leaves the bank untouched.
void FolderEntry::storeBytes(const std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty())
        bank->writeData(bytes.data(), offset, unsigned(bytes.size()));
}

void FolderEntry::setValueString(const std::string& text)
{
    // Only ValueRefused is caught; a bad_lexical_cast from the conversion still reaches the
    // caller, and in both cases nothing was stored.
    try {
        storeBytes(valueBytes(text));
    } catch (const ValueRefused&) {
        // traced by the item
    }
}

bool FolderEntry::isFolder() const
{
    return false;
}

const std::string& FolderEntry::nameIn(const std::vector<std::string>& names) const
{
    static const std::string none;
    // A static empty string is returned so that the reference stays valid for any index.
    if (nameIndex < 0 || std::size_t(nameIndex) >= names.size())
        return none;
    return names[std::size_t(nameIndex)];
}

void FolderEntry::writeStructure(movra::xml::oxmlbasestream& out, const std::vector<std::string>& names,
                                 bool valuesOnly) const
{
    movra::xml::NodeWriter w(out);
    if (valuesOnly) {
        if (inConfigurationBank(bankNumber))
            w.start("data").attribute("name", nameIn(names)).text(getValueString()).end();
        return;
    }
    // Eight zero-padded hex digits after "0x", so the link id 196624 is written as "0x00030010".
    char hexLinkId[16];
    std::snprintf(hexLinkId, sizeof hexLinkId, "0x%08llx", (unsigned long long)linkId(bankNumber, offset));
    w.start("data")
        .attribute("name", nameIn(names))
        .attribute("type", type)
        .attribute("bank", bankNumber)
        .attribute("size", count)
        .attribute("id", itemId)
        .attribute("linkid", hexLinkId)
        .text(getValueString())
        .end();
}

void FolderEntry::loadValues(movra::xml::ixmlbasestream& in, const std::vector<std::string>&, ValueWrites& writes)
{
    std::string text;
    // Plain character data is tried first, then a single CDATA section, which is dropped from the
    // stream once its content is taken; any other content is skipped and adds no value.
    if (in.readText(text)) {
        writes.add(*this, text);
    } else if (const movra::xml::node* next = in.peek(); next && next->type() == movra::xml::code::cdata) {
        writes.add(*this, static_cast<const movra::xml::cdata*>(next)->content);
        in.drop();
    } else {
        in.skipContent();
    }
}

void FolderEntry::writeLookup(movra::xml::oxmlbasestream& out, const std::string& path) const
{
    // Unlike writeStructure, the link id goes out as a number rather than as hex text.
    movra::xml::NodeWriter(out)
        .start("data")
        .attribute("path", path)
        .attribute("type", type)
        .attribute("bank", bankNumber)
        .attribute("size", count)
        .attribute("id", itemId)
        .attribute("linkid", linkId(bankNumber, offset))
        .text(getValueString())
        .end();
}

void FolderEntry::writeValue(movra::xml::oxmlbasestream& out) const
{
    // Identifies the item by its id only, with no name or path.
    movra::xml::NodeWriter(out).start("data").attribute("id", itemId).text(getValueString()).end();
}

void FolderEntry::requestUpdate()
{
    // The whole reserved size is marked, that is count times the element width, not just count
    // bytes.
    bank->markUpdate(offset, size);
}

void FolderEntry::requestWrite()
{
    bank->markWrite(offset, size);
}
