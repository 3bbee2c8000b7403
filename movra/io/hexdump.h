#pragma once

#include <cstdint>
#include <ostream>

namespace movra {
namespace io {

// Lines of 16 bytes: hexadecimal, "  |", the printable characters, "|", "\n\r". Without a
// stream, the lines go to standard output as one block of the trace.
void hexdump(const std::uint8_t* data, int length);
void hexdump(std::ostream& out, const std::uint8_t* data, int length);

} // namespace io
} // namespace movra
