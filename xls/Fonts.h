#pragma once

#include "Bytes.h"
#include "Format.h"

#include <cstdint>
#include <vector>

namespace xls {

// The workbook's fonts. Four plain Arial fonts come first, as readers expect the first ones
// to be there (font 0 is the workbook's default font); the format skips index 4, so the
// fonts added here are numbered from 5. Equal fonts share one entry.
class Fonts {
public:
    // Checks the font against the format's limits and returns its index.
    std::uint16_t add(const Font& font);
    void write(Bytes& out) const;

private:
    std::vector<Font> added_;
};

} // namespace xls
