#include "movra/exception/io_error.h"

namespace movra {
namespace exception {

namespace {

std::string withMessage(std::string head, const std::string& message)
{
    if (!message.empty()) {
        head += ": ";
        head += message;
    }
    return head;
}

} // namespace

// The blank after "error" stays, so a message reads "error : text".
io_error::io_error(const std::string& message) : std::runtime_error(withMessage("error ", message)), code_(0) {}

io_error::io_error(const std::string& message, int code)
    : std::runtime_error(withMessage("error #" + std::to_string(code), message)), code_(code)
{}

} // namespace exception
} // namespace movra
