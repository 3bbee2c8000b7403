#pragma once

#include "CellFormats.h"
#include "Format.h"
#include "SharedStrings.h"
#include "Sheet.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class SpillFile;

// An Excel 97 workbook (BIFF8 in an OLE2 compound file), written to path by close().
// Formats may be added at any time; sheets are written one after the other, each ending
// when the next is added. Nothing is written to path before close(): a workbook destroyed
// without it leaves no file, and a close() that fails removes what it began.
//
// Memory: the distinct cell texts and a few bytes for each 32 rows; cells wait in a
// temporary file in path's folder.
class Workbook {
public:
    explicit Workbook(std::string path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    FormatId addFormat(const Format& format);
    // A new last sheet. Names have 1 to 31 characters, none of : \ / ? * [ ], do not begin
    // or end with an apostrophe and differ from the other sheets' names (ignoring case).
    Sheet& addSheet(std::string_view name);
    // Writes the file. A workbook needs at least one sheet.
    void close();

private:
    std::string path_;
    CellFormats formats_;
    SharedStrings strings_;
    std::unique_ptr<SpillFile> spill_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    bool closed_ = false;
};

} // namespace xls
