#pragma once

#include <stdexcept>
#include <string>

namespace xls {

// Every failure of the workbook writer: a limit of the format that a call would break, a
// text that is not UTF-8, or a file that cannot be written. The text says which.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

} // namespace xls
