#pragma once

#include <stdexcept>
#include <string>

namespace movra::config {

// Every failure of registry access; carries only its message.
class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace movra::config
