#pragma once

#include "FolderEntry.h"

// A typed data item: `count` elements of T, little-endian in its bank image. Instances:
// bool, unsigned char, unsigned short, unsigned int, unsigned long long, float, double.
//
// Value texts: elements joined by single blanks. 8- and 32-bit integers read as signed,
// 16- and 64-bit as unsigned; float with 9 and double with 17 significant digits. An
// unsigned char item of type 0x11 is a zero-terminated text, of type 0x12 a hex string.
//
// valueBytes converts every element of a text: an element that does not convert throws
// boost::bad_lexical_cast. Floating elements are finite decimal numbers, as stream extraction
// reads them: "nan" and "inf" do not convert. A wrong number of elements ("Array write size
// mismatch") or an over-long hex text ("Error hex data write: ...") is traced on standard
// error and throws ValueRefused. A text item takes any text, cut to its count of characters.
template <class T>
class Data : public FolderEntry {
public:
    using FolderEntry::FolderEntry;
    ~Data() override;

    std::string getValueString() const override;
    std::vector<std::uint8_t> valueBytes(const std::string& text) const override;
};

// Text (0x11) and hex (0x12) items.
template <>
std::string Data<unsigned char>::getValueString() const;
template <>
std::vector<std::uint8_t> Data<unsigned char>::valueBytes(const std::string& text) const;

extern template class Data<bool>;
extern template class Data<unsigned char>;
extern template class Data<unsigned short>;
extern template class Data<unsigned int>;
extern template class Data<unsigned long long>;
extern template class Data<float>;
extern template class Data<double>;
