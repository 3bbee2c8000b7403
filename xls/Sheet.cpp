/*
 * Buffers one worksheet's rows a block of blockRows rows at a time and appends each finished block
 * to the spill file. put() and row() keep each row's cells sorted by column; touching a row in a
 * later block makes flushBlock() write the current one as ROW records, cell records and a DBCELL.
 * finish() flushes the last block and stops further cell writes. head() and tail() then build the
 * records before and after the body; head() needs the sheet's stream offset to fill in INDEX
 * positions.
 */
#include "Sheet.h"

#include "CellFormats.h"
#include "Error.h"
#include "Records.h"
#include "SharedStrings.h"
#include "SpillFile.h"
#include "Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xls {

namespace {

constexpr std::uint16_t defaultCellFormat = FormatId{}.xf;
// Row height of rows nobody sized: 12.75 pt, what Excel gives its default font.
constexpr std::uint16_t defaultRowHeight = 255;
constexpr unsigned defaultColumnWidth = 8; // characters
constexpr int noWidth = -1;

// ROW flags: the high byte is always 1; then "height set by hand" and "row has a format".
constexpr unsigned rowAlwaysSet = 0x0100;
constexpr unsigned rowCustomHeight = 0x0040;
constexpr unsigned rowFormatted = 0x0080;
constexpr std::size_t rowRecordSize = record::headerSize + 16;

// WINDOW2: grid lines, row and column headings, zero values, automatic grid colour and
// outline symbols; the first sheet is also the selected and shown one.
constexpr unsigned windowShown = 0x0002 | 0x0004 | 0x0010 | 0x0020 | 0x0080;
constexpr unsigned windowSelected = 0x0200 | 0x0400;
constexpr unsigned windowGridColour = 64;

constexpr unsigned rkInteger = 0x02;
constexpr unsigned rkTimes100 = 0x01;
// The range of a signed 30-bit integer, the most the RK integer form keeps above its two flag
// bits.
constexpr std::int32_t rkMax = (1 << 29) - 1;
constexpr std::int32_t rkMin = -(1 << 29);

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double fromBits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Only whole numbers in range fit; the value is shifted past the flag bits, e.g. 5 gives (5 << 2)
// | 2 = 22, and -1 keeps its two's-complement bits, giving 0xFFFFFFFE.
bool rkIntegerOf(double v, std::uint32_t& rk, unsigned flags)
{
    if (v < rkMin || v > rkMax || v != std::floor(v))
        return false;
    rk = (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | rkInteger | flags;
    return true;
}

// The 4-byte RK form of a number, when it holds the number exactly: a 30-bit integer, or the
// upper 30 bits of the double, each maybe divided by 100 on reading.
bool rkOf(double v, std::uint32_t& rk)
{
    if (rkIntegerOf(v, rk, 0))
        return true;
    // E.g. 1.25 becomes 125, giving (125 << 2) | 2 | 1 = 503; the second condition checks that
    // dividing by 100 gives back exactly v.
    const double hundredfold = v * 100;
    if (rkIntegerOf(hundredfold, rk, rkTimes100) &&
        static_cast<double>(static_cast<std::int32_t>(hundredfold)) / 100 == v)
        return true;
    // The double form keeps only the upper 30 bits, and the two bits below them carry the flags,
    // so the low 34 bits must be zero; e.g. 0.125 is 0x3FC0000000000000 and gives 0x3FC00000.
    constexpr std::uint64_t lowBits = (std::uint64_t(1) << 34) - 1;
    if ((bitsOf(v) & lowBits) == 0) {
        rk = static_cast<std::uint32_t>(bitsOf(v) >> 32);
        return true;
    }
    if ((bitsOf(hundredfold) & lowBits) == 0 && fromBits(bitsOf(hundredfold)) / 100 == v) {
        rk = static_cast<std::uint32_t>(bitsOf(hundredfold) >> 32) | rkTimes100;
        return true;
    }
    return false;
}

void checkRow(int row)
{
    if (row < 0 || row >= limits::rows)
        throw Error("row " + std::to_string(row) + " is outside a worksheet's " + std::to_string(limits::rows) +
                    " rows");
}

std::u16string headerText(std::string_view text, const char* what)
{
    std::u16string wide = text::toUtf16(text, what);
    if (wide.size() > static_cast<std::size_t>(limits::headerFooterLength))
        throw Error(std::string(what) + " has " + std::to_string(wide.size()) + " characters, more than the " +
                    std::to_string(limits::headerFooterLength) + " a worksheet allows");
    return wide;
}

// Writes the header and the row, column and xf that start every cell record. The length is the
// whole data size: 6 shared bytes plus 8 for NUMBER, 2 for BOOLERR, 4 for RK and LABELSST. So the
// caller must append exactly that many bytes more.
void putCellStart(Bytes& out, record::Type type, int row, std::uint16_t column, std::uint16_t xf)
{
    out.u16(type);
    const std::size_t length = type == record::number    ? 14
                               : type == record::blank   ? 6
                               : type == record::boolErr ? 8
                                                         : 10;
    out.u16(static_cast<unsigned>(length));
    out.u16(static_cast<unsigned>(row));
    out.u16(column);
    out.u16(xf);
}

} // namespace

// bodyBegin_ is where this sheet's body starts in the spill file; DBCELL offsets are kept relative
// to it.
Sheet::Sheet(std::string name, bool first, SharedStrings& strings, const CellFormats& formats, SpillFile& spill)
    : name_(std::move(name)), first_(first), strings_(strings), formats_(formats), spill_(spill)
{
    columnWidths_.fill(noWidth);
    bodyBegin_ = bodyEnd_ = spill_.size();
}

Sheet::~Sheet() = default;

void Sheet::setHeader(std::string_view text)
{
    header_ = headerText(text, "the page header");
    // An empty text still gives a HEADER record, since the flag is set.
    hasHeader_ = true;
}

void Sheet::setFooter(std::string_view text)
{
    footer_ = headerText(text, "the page footer");
    hasFooter_ = true;
}

void Sheet::setColumnWidth(int column, int width)
{
    checkColumn(column);
    if (width < 0 || width > limits::columnWidth)
        throw Error("column width " + std::to_string(width) + " is outside 0 to " +
                    std::to_string(limits::columnWidth));
    columnWidths_[column] = width;
}

void Sheet::setRowHeight(int index, int height)
{
    if (height < limits::rowHeightMin || height > limits::rowHeightMax)
        throw Error("row height " + std::to_string(height) + " is outside " + std::to_string(limits::rowHeightMin) +
                    " to " + std::to_string(limits::rowHeightMax) + " twentieths of a point");
    // row() may first flush the earlier block, and it marks the row used, so a sized row without
    // cells still gets a ROW record.
    Row& r = row(index);
    r.customHeight = true;
    r.height = static_cast<std::uint16_t>(height);
}

void Sheet::setRowFormat(int index, FormatId format)
{
    checkFormat(format);
    Row& r = row(index);
    r.formatted = true;
    r.xf = format.xf;
}

void Sheet::writeNumber(int r, int column, double value, FormatId format)
{
    if (!std::isfinite(value))
        throw Error("a cell cannot hold " + std::string(std::isnan(value) ? "NaN" : "an infinite number"));
    Cell cell{};
    if (rkOf(value, cell.rk)) {
        cell.kind = Kind::rk;
    } else {
        cell.kind = Kind::number;
        cell.number = value;
    }
    put(r, column, cell, format);
}

void Sheet::writeText(int r, int column, std::string_view text, FormatId format)
{
    // An empty text becomes a blank cell and adds nothing to the shared-string table.
    if (text.empty()) {
        writeBlank(r, column, format);
        return;
    }
    // These checks come before intern(), so a call they reject adds no text to the shared table.
    checkOpen();
    const std::size_t length = text::utf16Length(text, "a cell text");
    if (length > static_cast<std::size_t>(limits::cellTextLength))
        throw Error("a cell text has " + std::to_string(length) + " characters, more than the " +
                    std::to_string(limits::cellTextLength) + " a cell holds");
    checkRow(r);
    checkColumn(column);
    checkFormat(format);
    Cell cell{};
    cell.kind = Kind::text;
    cell.sst = strings_.intern(text);
    put(r, column, cell, format);
}

void Sheet::writeBoolean(int r, int column, bool value, FormatId format)
{
    Cell cell{};
    cell.kind = Kind::boolean;
    cell.boolean = value;
    put(r, column, cell, format);
}

void Sheet::writeBlank(int r, int column, FormatId format)
{
    Cell cell{};
    cell.kind = Kind::blank;
    put(r, column, cell, format);
}

void Sheet::checkColumn(int column) const
{
    if (column < 0 || column >= limits::columns)
        throw Error("column " + std::to_string(column) + " is outside a worksheet's " +
                    std::to_string(limits::columns) + " columns");
}

void Sheet::checkFormat(FormatId format) const
{
    if (!formats_.contains(format))
        throw Error("cell format " + std::to_string(format.xf) + " was not added to the workbook");
}

void Sheet::checkOpen() const
{
    if (finished_)
        throw Error("sheet \"" + name_ + "\" is finished: a later sheet has been added");
}

Sheet::Row& Sheet::row(int index)
{
    checkOpen();
    checkRow(index);
    // Once the current block has moved on, rows of earlier blocks are already in the spill file
    // and can no longer change, while rows of the current block can be reached in any order.
    const int block = index / blockRows;
    if (block < block_)
        throw Error("row " + std::to_string(index) + " of sheet \"" + name_ +
                    "\" comes too late: rows are written top to bottom");
    // Blocks skipped in between have no rows and need no records.
    if (block > block_) {
        flushBlock();
        block_ = block;
    }
    Row& r = rows_[index % blockRows];
    r.used = true;
    return r;
}

void Sheet::put(int r, int column, Cell cell, FormatId format)
{
    checkColumn(column);
    checkFormat(format);
    std::vector<Cell>& cells = row(r).cells;
    cell.column = static_cast<std::uint16_t>(column);
    cell.xf = format.xf;
    // Appending in column order is the fast path; otherwise the cell is inserted in place or
    // replaces the cell already in that column, so the last write wins.
    if (cells.empty() || cells.back().column < cell.column) {
        cells.push_back(cell);
        return;
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), cell.column,
                               [](const Cell& c, std::uint16_t col) { return c.column < col; });
    if (at != cells.end() && at->column == cell.column)
        *at = cell;
    else
        cells.insert(at, cell);
}

// Builds the block in scratch_, with all ROW records first, then each row's cells, then one
// DBCELL. A block with no used rows appends nothing.
void Sheet::flushBlock()
{
    Bytes& out = scratch_;
    out.clear();
    const int base = block_ * blockRows;
    int rowsInBlock = 0;
    for (int i = 0; i < blockRows; ++i) {
        const Row& r = rows_[i];
        if (!r.used)
            continue;
        ++rowsInBlock;
        const int index = base + i;
        // These bounds cover every row with a ROW record, cells or not, for INDEX; the cell-only
        // bounds for DIMENSIONS are kept below.
        if (firstRow_ < 0)
            firstRow_ = index;
        lastRow_ = index;
        const unsigned firstColumn = r.cells.empty() ? 0 : r.cells.front().column;
        // One past the last column: cells in columns 2 and 5 give 2 and 6, and a row without cells
        // gives 0 and 0.
        const unsigned endColumn = r.cells.empty() ? 0 : r.cells.back().column + 1u;
        out.u16(record::row);
        out.u16(rowRecordSize - record::headerSize);
        out.u16(static_cast<unsigned>(index));
        out.u16(firstColumn);
        out.u16(endColumn);
        out.u16(r.customHeight ? r.height : defaultRowHeight);
        out.u16(0);
        out.u16(0);
        out.u16(rowAlwaysSet | (r.customHeight ? rowCustomHeight : 0) | (r.formatted ? rowFormatted : 0));
        out.u16(r.formatted ? r.xf : defaultCellFormat);
    }
    if (rowsInBlock == 0)
        return;

    // Where each row's first cell starts, for the DBCELL record: the first measured from the
    // end of the first ROW record, the others from the first cell of the row before.
    std::vector<std::uint16_t> cellOffsets;
    // out begins with the block's ROW records, so the first offset runs from the end of the first
    // one; e.g. three ROW records take 60 bytes and give 40.
    std::size_t previous = rowRecordSize;
    for (int i = 0; i < blockRows; ++i) {
        Row& r = rows_[i];
        if (!r.used)
            continue;
        cellOffsets.push_back(static_cast<std::uint16_t>(out.size() - previous));
        previous = out.size();
        const int index = base + i;
        for (const Cell& c : r.cells) {
            switch (c.kind) {
            case Kind::blank: putCellStart(out, record::blank, index, c.column, c.xf); break;
            case Kind::number:
                putCellStart(out, record::number, index, c.column, c.xf);
                out.f64(c.number);
                break;
            case Kind::rk:
                putCellStart(out, record::rk, index, c.column, c.xf);
                out.u32(c.rk);
                break;
            case Kind::text:
                putCellStart(out, record::labelSst, index, c.column, c.xf);
                out.u32(c.sst);
                // Uses are counted at flush time, so a text cell overwritten before its block is
                // written is not counted.
                strings_.countUse();
                break;
            case Kind::boolean:
                putCellStart(out, record::boolErr, index, c.column, c.xf);
                out.u8(c.boolean ? 1 : 0);
                out.u8(0); // a boolean, not an error code
                break;
            }
        }
        if (!r.cells.empty()) {
            if (firstCellRow_ < 0)
                firstCellRow_ = index;
            lastCellRow_ = index;
            const int from = r.cells.front().column;
            const int to = r.cells.back().column;
            firstCellColumn_ = firstCellColumn_ < 0 ? from : std::min(firstCellColumn_, from);
            lastCellColumn_ = std::max(lastCellColumn_, to);
        }
        r = Row();
    }

    const std::size_t dbcellAt = out.size();
    out.u16(record::dbcell);
    out.u16(static_cast<unsigned>(4 + 2 * cellOffsets.size()));
    // out starts at the block's first ROW record, so dbcellAt is also the DBCELL's distance back
    // to it.
    out.u32(static_cast<std::uint32_t>(dbcellAt));
    for (std::uint16_t offset : cellOffsets)
        out.u16(offset);

    // Kept relative to the sheet's body start; head() turns it into a stream position.
    dbcells_.push_back(static_cast<std::uint32_t>(spill_.size() - bodyBegin_ + dbcellAt));
    spill_.append(out);
}

void Sheet::finish()
{
    if (finished_)
        return;
    flushBlock();
    finished_ = true;
    bodyEnd_ = spill_.size();
}

Bytes Sheet::head(std::uint32_t sheetOffset) const
{
    Bytes out;
    record::putBof(out, record::worksheetSubstream);

    // INDEX: the rows in use and where each block's DBCELL record stands in the stream, which
    // needs the size of this head; it is the same whatever the offset, so a first pass at
    // offset 0 gives it.
    const std::size_t indexAt = record::begin(out, record::index);
    out.u32(0);
    out.u32(firstRow_ < 0 ? 0 : static_cast<std::uint32_t>(firstRow_));
    out.u32(lastRow_ < 0 ? 0 : static_cast<std::uint32_t>(lastRow_ + 1));
    const std::size_t defColWidthPositionAt = out.size();
    out.u32(0);
    // One slot for each block's DBCELL, filled at the end once the head's size is known.
    const std::size_t dbcellPositionsAt = out.size();
    for (std::size_t i = 0; i < dbcells_.size(); ++i)
        out.u32(0);
    record::finish(out, indexAt);

    Bytes rowHeight;
    rowHeight.u16(0);
    rowHeight.u16(defaultRowHeight);
    record::put(out, record::defaultRowHeight, rowHeight);

    if (hasHeader_) {
        const std::size_t at = record::begin(out, record::header);
        text::putString(out, header_);
        record::finish(out, at);
    }
    if (hasFooter_) {
        const std::size_t at = record::begin(out, record::footer);
        text::putString(out, footer_);
        record::finish(out, at);
    }

    out.put32At(defColWidthPositionAt, sheetOffset + static_cast<std::uint32_t>(out.size()));
    Bytes defColWidth;
    defColWidth.u16(defaultColumnWidth);
    record::put(out, record::defColWidth, defColWidth);

    // One COLINFO record for each run of neighbouring columns of equal width.
    for (int c = 0; c < limits::columns;) {
        if (columnWidths_[c] == noWidth) {
            ++c;
            continue;
        }
        // A run ends at the first column with another width, an unset one included; e.g. widths
        // 2560, 2560, unset, 2560 in columns 0 to 3 give runs 0-1 and 3-3.
        int last = c;
        while (last + 1 < limits::columns && columnWidths_[last + 1] == columnWidths_[c])
            ++last;
        Bytes info;
        info.u16(static_cast<unsigned>(c));
        info.u16(static_cast<unsigned>(last));
        info.u16(static_cast<unsigned>(columnWidths_[c]));
        info.u16(defaultCellFormat);
        info.u16(0); // shown, no outline
        info.u16(0);
        record::put(out, record::colinfo, info);
        c = last + 1;
    }

    Bytes dimensions;
    // DIMENSIONS counts only rows and columns that hold cells, with one-past-the-end ends; a sheet
    // without cells writes zeros.
    const bool any = firstCellRow_ >= 0;
    dimensions.u32(any ? static_cast<std::uint32_t>(firstCellRow_) : 0);
    dimensions.u32(any ? static_cast<std::uint32_t>(lastCellRow_ + 1) : 0);
    dimensions.u16(any ? static_cast<unsigned>(firstCellColumn_) : 0);
    dimensions.u16(any ? static_cast<unsigned>(lastCellColumn_ + 1) : 0);
    dimensions.u16(0);
    record::put(out, record::dimensions, dimensions);

    // The body follows the head in the stream, so a DBCELL stands at sheetOffset + head size + its
    // body offset, e.g. 1000 + 150 + 400 = 1550.
    const std::uint32_t cellsAt = sheetOffset + static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < dbcells_.size(); ++i)
        out.put32At(dbcellPositionsAt + 4 * i, cellsAt + dbcells_[i]);
    return out;
}

// Closes the sheet's substream with WINDOW2 and EOF; only the first sheet gets the selected flags.
Bytes Sheet::tail() const
{
    Bytes out;
    Bytes window;
    window.u16(windowShown | (first_ ? windowSelected : 0));
    window.u16(0); // top row shown
    window.u16(0); // left column shown
    window.u16(windowGridColour);
    window.u16(0);
    window.u16(0); // zoom of the page-break preview: default
    window.u16(0); // zoom of the normal view: default
    window.u32(0);
    record::put(out, record::window2, window);
    record::putEof(out);
    return out;
}

} // namespace xls
