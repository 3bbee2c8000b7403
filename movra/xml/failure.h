#pragma once

#include <exception>
#include <string>

namespace movra {
namespace xml {

// An XML error; the reader's messages begin with "XML parse error: ".
class failure : public std::exception {
public:
    explicit failure(const std::string& message);
    const char* what() const noexcept override;

private:
    std::string message;
};

} // namespace xml
} // namespace movra
