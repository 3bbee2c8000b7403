/*
 * Renders bytes as rows of sixteen, hexadecimal first and printable characters after, either into
 * a given stream or, through a string, as one trace write to standard output.
 */
#include "movra/io/hexdump.h"

#include "movra/logging/trace_line.h"

#include <iostream>
#include <sstream>

namespace movra {
namespace io {

void hexdump(const std::uint8_t* data, int length)
{
    // A dump goes out as one block, its "\n\r" line ends in it.
    std::ostringstream text;
    hexdump(text, data, length);
    movra::logging::traceLine(std::cout, text.str(), "");
}

void hexdump(std::ostream& out, const std::uint8_t* data, int length)
{
    static const char digits[] = "0123456789abcdef";
    int offset = 0;
    // A do-while, so a length of 0 still yields one row of blanks; a short final row is padded
    // with three spaces per missing byte and one per missing character so its bars line up.
    do {
        for (int i = 0; i < 16; ++i) {
            if (offset + i < length) {
                std::uint8_t b = data[offset + i];
                out << digits[b >> 4] << digits[b & 0x0F] << ' ';
            } else {
                out << "   ";
            }
        }
        out << "  |";
        for (int i = 0; i < 16; ++i) {
            if (offset + i < length) {
                std::uint8_t b = data[offset + i];
                out << (b >= 32 && b <= 127 ? static_cast<char>(b) : '.');
            } else {
                out << ' ';
            }
        }
        out << "|\n\r";
        offset += 16;
    } while (offset < length);
}

} // namespace io
} // namespace movra
