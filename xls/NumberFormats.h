#pragma once

#include "Bytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xls {

// The workbook's own number formats (format codes such as "YYYY-MM-DD hh:mm:ss.000").
// Built-in formats need no record; the empty code is the built-in General, index 0.
class NumberFormats {
public:
    std::uint16_t add(const std::string& code);
    void write(Bytes& out) const;

private:
    std::vector<std::u16string> codes_;
};

} // namespace xls
