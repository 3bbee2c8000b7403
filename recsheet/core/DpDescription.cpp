/*
 * Builds data-point descriptions from attribute texts and classifies them for the export with the
 * type-code helpers: kind of value, array or single item, unit word and storage word. Word lookups
 * go through wordAt, which gives empty text for any index outside its table.
 */
#include "DpDescription.h"

#include "typecodes/TypeCodes.h"

#include <boost/lexical_cast.hpp>

#include <utility>

namespace {

// The low nibble of a floating-point type code names its unit.
constexpr int unitMask = 0x0F;

const char* const unitWords[] = {"", "volt", "ampere", "watt", "ohm", "bar", "celsius", "second"};
const char* const storageWords[] = {"constant", "[constant]", "static_rw", "static",
                                    "[static]", "dynamic_rw", "dynamic",   "[dynamic]"};

template <std::size_t N>
std::string wordAt(const char* const (&words)[N], int index)
{
    return index >= 0 && std::size_t(index) < N ? words[index] : "";
}

bool isTextOrHex(int type)
{
    return type == typecode::text || type == typecode::hex;
}

} // namespace

DpDescription::DpDescription(std::string name, std::string type, std::string bank, std::string size, std::string id,
                             std::string linkid, std::string value)
    : name(std::move(name)),
      type(boost::lexical_cast<int>(type)),
      bank(boost::lexical_cast<int>(bank)),
      size(boost::lexical_cast<int>(size)),
      id(std::move(id)),
      linkid(std::move(linkid)),
      value(std::move(value))
{}

DpDescription DpDescription::undescribed(const std::string& path)
{
    // A bank of -1 lies outside storageWords, so bankName gives empty text. The type is passed as
    // decimal text so that the constructor's lexical_cast reads it back.
    constexpr int noBank = -1;
    return DpDescription(path, std::to_string(typecode::text), std::to_string(noBank), "1", "", "", "");
}

std::string DpDescription::unitName() const
{
    // The mask keeps the low four bits, so the index is 0 to 15. Indexes 8 to 15 fall past the
    // table and give empty text.
    return isFloat() ? wordAt(unitWords, type & unitMask) : "";
}

std::string DpDescription::bankName() const
{
    return wordAt(storageWords, bank);
}

bool DpDescription::isArray() const
{
    return !isTextOrHex(type) && size >= 2;
}

int DpDescription::elementCount() const
{
    return isArray() ? size : 1;
}

bool DpDescription::sizeFitsAnItem() const
{
    // A negative size fails first, so the unsigned cast only ever sees values from 0 up.
    return size >= 0 && static_cast<unsigned>(size) <= typecode::maxElements(type);
}

bool DpDescription::isFloat() const
{
    const int kind = typecode::kindOf(type);
    return kind == typecode::kindFloat || kind == typecode::kindDouble;
}

bool DpDescription::isInteger() const
{
    switch (typecode::kindOf(type)) {
    // Within the 8-bit kind, text and hex codes are excluded, so they count as no integer.
    case typecode::kindInt8: return !isTextOrHex(type);
    case typecode::kindInt16:
    case typecode::kindInt32:
    case typecode::kindInt64: return true;
    default: return false;
    }
}

bool DpDescription::isBoolean() const
{
    return typecode::kindOf(type) == typecode::kindBool;
}
