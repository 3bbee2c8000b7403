#pragma once

#include <cstdint>
#include <ostream>

namespace movra {
namespace io {

// Lines of 16 bytes: hexadecimal, "  |", the printable characters, "|", "\n\r".
void hexdump(const std::uint8_t* data, int length);
void hexdump(std::ostream& out, const std::uint8_t* data, int length);

} // namespace io
} // namespace movra
