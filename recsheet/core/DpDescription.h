#pragma once

#include <string>

// What a recording's structure says about one data point: name, type code, bank, element
// count, item id, device address and the value at the start of the recording. The
// queries classify it for the export (kind of value, unit word, storage word).
class DpDescription {
public:
    // The texts in the order of a `data` element's attributes, the value last. type,
    // bank and size must be decimal integers (optional sign, no blanks, fitting 32 bits);
    // the first that is not throws boost::bad_lexical_cast and nothing is built.
    DpDescription(std::string name, std::string type, std::string bank, std::string size, std::string id,
                  std::string linkid, std::string value);

    // The column of a recording whose path no structure describes: named by its path, one
    // text a value (a text item of one element, in no bank), so that its values are kept as
    // they stand.
    static DpDescription undescribed(const std::string& path);

    // "volt" ... "second" for floating-point kinds with a known unit, else empty.
    std::string unitName() const;
    // "constant" ... "[dynamic]" for banks 0 to 7, else empty.
    std::string bankName() const;

    // Text and hex items (codes 0x11, 0x12) hold one text: none of these is true for them,
    // whatever their size.
    bool isArray() const;
    // The values an item holds: its size for an array, else 1.
    int elementCount() const;
    // Whether size is an element count that a device's item of this type can have: from 0 up
    // to as many elements as fill one memory bank.
    bool sizeFitsAnItem() const;
    bool isFloat() const;
    bool isInteger() const;
    bool isBoolean() const;

    std::string name;
    int type;
    int bank;
    int size; // number of elements, not bytes
    std::string id;
    std::string linkid;
    std::string value; // start value as value text, array elements separated by blanks
};
