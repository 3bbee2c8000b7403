#pragma once

#include <stdexcept>
#include <string>

namespace movra {
namespace exception {

// The failure of a port or of a link on top of it. The text is fixed at construction:
// "error : <message>" without a code, "error #<code>: <message>" with one.
class io_error : public std::runtime_error {
public:
    explicit io_error(const std::string& message);
    io_error(const std::string& message, int code);

    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace exception
} // namespace movra
