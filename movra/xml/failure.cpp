/*
 * Holds a copy of the message and hands it out as what() text.
 */
#include "movra/xml/failure.h"

namespace movra {
namespace xml {

failure::failure(const std::string& message) : message(message) {}

const char* failure::what() const noexcept
{
    return message.c_str();
}

} // namespace xml
} // namespace movra
