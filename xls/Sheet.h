#pragma once

#include "Bytes.h"
#include "Format.h"
#include "Limits.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class CellFormats;
class SharedStrings;
class SpillFile;

// One worksheet, written as it goes: cells stream to a temporary file in blocks of 32 rows,
// so a sheet of any length costs the same memory. Rows and columns count from 0.
//
// Rows go top to bottom: a write may touch any row of the current block of 32 rows or a later
// one, and a write to a row of an earlier block throws. Within a row cells may come in any
// order; a second write to the same cell replaces the first. Header, footer and column widths
// may be set at any time until the next sheet is added.
//
// Every call checks its arguments against the format's limits (xls::limits) and throws
// xls::Error, writing nothing, when one is broken.
class Sheet {
public:
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const std::string& name() const { return name_; }

    // Page header and footer texts, in the format's header syntax ("&" starts a code, "&&"
    // stands for "&"); at most 255 characters.
    void setHeader(std::string_view text);
    void setFooter(std::string_view text);
    // In 1/256 of the width of a character.
    void setColumnWidth(int column, int width);
    // In twentieths of a point.
    void setRowHeight(int row, int height);
    // The format of the row's empty cells.
    void setRowFormat(int row, FormatId format);

    // A finite number; NaN and infinities have no cell form and throw.
    void writeNumber(int row, int column, double value, FormatId format = {});
    // UTF-8; at most 32,767 characters. The empty text gives an empty cell with the format.
    void writeText(int row, int column, std::string_view text, FormatId format = {});
    void writeBoolean(int row, int column, bool value, FormatId format = {});
    // A cell with a format and no value.
    void writeBlank(int row, int column, FormatId format = {});

private:
    friend class Workbook;

    enum class Kind : std::uint8_t { blank, number, rk, text, boolean };
    struct Cell {
        std::uint16_t column;
        std::uint16_t xf;
        Kind kind;
        union {
            double number;
            std::uint32_t rk;
            std::uint32_t sst;
            bool boolean;
        };
    };
    struct Row {
        bool used = false;
        bool customHeight = false;
        bool formatted = false;
        std::uint16_t height = 0;
        std::uint16_t xf = 0;
        std::vector<Cell> cells;
    };
    static constexpr int blockRows = 32;

    Sheet(std::string name, bool first, SharedStrings& strings, const CellFormats& formats, SpillFile& spill);

    Row& row(int index);
    void put(int row, int column, Cell cell, FormatId format);
    void checkOpen() const;
    void checkColumn(int column) const;
    void checkFormat(FormatId format) const;
    void flushBlock();
    // Ends the sheet: the last block goes to the spill file and no more writes are taken.
    void finish();

    std::uint64_t bodySize() const { return bodyEnd_ - bodyBegin_; }
    // The records in front of the cells (they depend on where the sheet starts in the
    // stream) and behind them.
    Bytes head(std::uint32_t sheetOffset) const;
    Bytes tail() const;

    std::string name_;
    bool first_;
    SharedStrings& strings_;
    const CellFormats& formats_;
    SpillFile& spill_;
    bool finished_ = false;

    std::u16string header_, footer_;
    bool hasHeader_ = false, hasFooter_ = false;
    std::array<int, limits::columns> columnWidths_;

    int block_ = 0; // the block of rows being gathered
    std::array<Row, blockRows> rows_;
    Bytes scratch_;

    std::uint64_t bodyBegin_ = 0, bodyEnd_ = 0;
    // Where each block's DBCELL record stands, from the start of the sheet's cells.
    std::vector<std::uint32_t> dbcells_;
    int firstCellRow_ = -1, lastCellRow_ = -1, firstCellColumn_ = -1, lastCellColumn_ = -1;
    int firstRow_ = -1, lastRow_ = -1;
};

} // namespace xls
