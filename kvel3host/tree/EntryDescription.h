#pragma once

// Names one device value by bank and address, for reading or writing it directly rather
// than through the bank images.
class EntryDescription {
public:
    EntryDescription(int type, int bank, int address, int size) : type(type), bank(bank), address(address), size(size)
    {}
    virtual ~EntryDescription() = default;

    int type;    // type code
    int bank;    // bank number
    int address; // byte address in the bank
    int size;    // number of bytes
};
