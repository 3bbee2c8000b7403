#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace movra::config::detail {

// Longest data a value read returns, and the name buffer of an enumeration (the terminating
// zero included) of the registry interface.
constexpr std::size_t maxValueData = 1024;
constexpr std::size_t nameBufferSize = 1024;

// What a RegistryKey holds open: the operations of one key of some store. They throw
// RegistryError with the texts that RegistryKey documents.
class OpenKey {
public:
    virtual ~OpenKey() = default;
    virtual std::string getValue(const std::string& name) const = 0;
    virtual void setValue(const std::string& name, const std::string& value) = 0;
    virtual std::vector<std::string> subKeys() const = 0;
    virtual std::vector<std::string> valueNames() const = 0;
};

} // namespace movra::config::detail
