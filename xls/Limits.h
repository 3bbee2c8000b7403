#pragma once

#include <cstdint>

// What an Excel 97 workbook can hold. The writer checks every call against these before it
// writes anything, so a workbook that breaks one ends in an xls::Error, never in a file that
// Excel refuses.
namespace xls::limits {

constexpr int rows = 65536;
constexpr int columns = 256;
// In UTF-16 code units, as the format counts characters.
constexpr int cellTextLength = 32767;
constexpr int headerFooterLength = 255;
constexpr int sheetNameLength = 31;
// Column widths in 1/256 of the width of a character, row heights in twentieths of a point.
constexpr int columnWidth = 255 * 256;
constexpr int rowHeightMin = 2;
constexpr int rowHeightMax = 8192;
// The cell-format index field of a cell record has 12 bits, and the first 16 entries are the
// built-in ones; Excel itself stops at 4000 of its own.
constexpr int cellFormats = 4000;
constexpr int fonts = 511;
// Sheet positions in the workbook stream are 32-bit.
constexpr std::uint64_t streamSize = UINT32_MAX;

} // namespace xls::limits
