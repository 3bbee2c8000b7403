#include "CellValue.h"
#include "Converter.h"
#include "ExportLayout.h"
#include "ExportTexts.h"
#include "OutputFile.h"
#include "PageHeader.h"
#include "TextEncoding.h"
#include "Texts.h"
#include "ValueText.h"

#include "xls/Error.h"
#include "xls/Limits.h"
#include "xls/Text.h"
#include "xls/Workbook.h"

#include <cmath>
#include <iterator>
#include <map>
#include <optional>

namespace {

// Layout of the workbook, rows and columns counted from 0.
constexpr int rowsPerSampleSheet = 29997;
constexpr int sampleHeadingRows = 3;
constexpr int captionRowHeight = 390;
constexpr int pathWidth = 15000, valueWidth = 5000, unitWidth = 2000, storageWidth = 4000;
constexpr int timeWidth = 6000, sampleWidth = 3000;

const std::string configurationSheet = "Configuration";
const std::string sampleSheetPrefix = "Samples ";
// The name a workbook gives its second sheet, kept by a workbook without rows.
const std::string emptySecondSheet = "Sheet2";
const char* const configurationCaptions[] = {"Path", "Value", "Unit", "Storage", "-"};
const std::string timeOffsetCaption = "Time offset";
const std::string dateTimeFormat = "YYYY-MM-DD hh:mm:ss.000";
const std::string noValue;

struct Formats {
    xls::FormatId caption, captionPlain, captionFirst, captionFirstPlain, dateTime, data, invalid;
};

// Tahoma 8.5 pt throughout: captions navy on silver between double navy lines, the first
// column's without a line on its left; data black on no fill; invalid values on red.
Formats addFormats(xls::Workbook& book)
{
    xls::Format base;
    base.font.name = "Tahoma";
    base.font.height = 170;
    base.font.colour = xls::colour::black;
    base.left = {xls::LineStyle::none, xls::colour::grey40};
    base.right = {xls::LineStyle::none, xls::colour::grey40};
    base.top = base.bottom = {xls::LineStyle::none, xls::colour::navy};
    base.diagonalColour = xls::colour::black;
    base.fillColour = xls::colour::silver;
    base.fillBackground = xls::colour::black;
    base.horizontal = xls::HAlign::general;
    base.vertical = xls::VAlign::top;
    base.locked = false;

    xls::Format captionFirstPlain = base;
    captionFirstPlain.font.colour = xls::colour::navy;
    captionFirstPlain.top.style = captionFirstPlain.bottom.style = xls::LineStyle::double_;
    captionFirstPlain.fill = xls::Fill::solid;
    captionFirstPlain.horizontal = xls::HAlign::center;
    captionFirstPlain.vertical = xls::VAlign::center;
    xls::Format captionFirst = captionFirstPlain;
    captionFirst.font.bold = captionFirst.font.italic = true;
    xls::Format captionPlain = captionFirstPlain;
    captionPlain.left.style = xls::LineStyle::thin;
    xls::Format caption = captionFirst;
    caption.left.style = xls::LineStyle::thin;
    xls::Format dateTime = base;
    dateTime.numberFormat = dateTimeFormat;
    xls::Format invalid = base;
    invalid.fill = xls::Fill::solid;
    invalid.fillColour = xls::colour::red;

    Formats f;
    f.caption = book.addFormat(caption);
    f.captionPlain = book.addFormat(captionPlain);
    f.captionFirst = book.addFormat(captionFirst);
    f.captionFirstPlain = book.addFormat(captionFirstPlain);
    f.dateTime = book.addFormat(dateTime);
    f.data = book.addFormat(base);
    f.invalid = book.addFormat(invalid);
    return f;
}

// Texts longer than a cell holds keep their start. The log names the first few cells cut, by
// what they belong to, their sheet and row, and then how many more were cut: a long recording
// of a long text would otherwise fill the log with a line for each of its rows.
class TextCuts {
public:
    explicit TextCuts(Converter& converter) : converter(converter) {}

    // The bytes of text that a cell takes, its start; logs the cut when there is one.
    std::string_view fit(std::string_view text, const std::string& owner, const std::string& sheet, int row)
    {
        // No character takes less than a byte.
        if (text.size() <= static_cast<std::size_t>(xls::limits::cellTextLength))
            return text;
        const std::size_t kept = xls::text::utf8StartWithin(text, xls::limits::cellTextLength);
        if (kept == text.size())
            return text;
        if (named < namedCuts) {
            ++named;
            converter.log(texts::cellTextCut(owner, sheet, row + 1, xls::text::utf16Length(text, "a cell text"),
                                             xls::text::utf16Length(text.substr(0, kept), "a cell text")));
        } else {
            ++unnamed;
        }
        return text.substr(0, kept);
    }

    void finish()
    {
        if (unnamed > 0)
            converter.log(texts::moreCellTextsCut(unnamed, static_cast<std::size_t>(xls::limits::cellTextLength)));
    }

private:
    static constexpr int namedCuts = 10;
    Converter& converter;
    int named = 0;
    std::size_t unnamed = 0;
};

// Writes the cells of one sheet; texts of the documents go through code page 1252. Each text
// names what it belongs to (a data point's path), for the log when it is cut.
class SheetWriter {
public:
    SheetWriter(xls::Sheet& sheet, const Formats& formats, TextCuts& cuts) : sheet(sheet), formats(formats), cuts(cuts)
    {}

    void text(int row, int column, const std::string& bytes, xls::FormatId format, const std::string& owner)
    {
        sheet.writeText(row, column, cuts.fit(windows1252ToUtf8(bytes, scratch), owner, sheet.name(), row), format);
    }

    // A value typed by its data point's kind: floats and integers as numbers, booleans as
    // booleans where asked for, anything else as text. Invalid floats, and numbers that
    // have no cell form, are an empty red cell.
    void value(int row, int column, std::string_view text, const DpDescription& dp, bool booleans,
               const std::string& owner)
    {
        if (dp.isFloat() && isInvalidFloatText(text)) {
            sheet.writeBlank(row, column, formats.invalid);
            return;
        }
        const char* type = dp.isFloat()                 ? "Float"
                           : dp.isInteger()             ? "Integer"
                           : dp.isBoolean() && booleans ? "Boolean"
                                                        : "";
        valueText.assign(text);
        cell(row, column, makeCellValue(valueText, type), owner);
    }

    void cell(int row, int column, const CellValue& v, const std::string& owner)
    {
        if (const double* number = std::get_if<double>(&v)) {
            if (std::isfinite(*number))
                sheet.writeNumber(row, column, *number, formats.data);
            else
                sheet.writeBlank(row, column, formats.invalid);
        } else if (const bool* boolean = std::get_if<bool>(&v)) {
            sheet.writeBoolean(row, column, *boolean, formats.data);
        } else {
            text(row, column, std::get<std::string>(v), formats.data, owner);
        }
    }

    xls::Sheet& sheet;

private:
    const Formats& formats;
    TextCuts& cuts;
    std::string scratch;
    std::string valueText;
};

void startSheet(xls::Sheet& sheet, const std::string& fileName)
{
    sheet.setHeader(pageHeader(fileName, sheet.name()));
    sheet.setFooter(texts::footer);
    sheet.setRowHeight(0, captionRowHeight);
}

// The name of the sheet that goes on with a part of the workbook, counted from 1: "Samples 1",
// "Samples 2", ... The configuration sheet's first is "Configuration" alone, as it was before it
// could go on: "Configuration", "Configuration 2", ...
std::string continuedName(const std::string& prefix, int number)
{
    return prefix + std::to_string(number);
}

std::string configurationSheetName(int number)
{
    return number == 1 ? configurationSheet : continuedName(configurationSheet + " ", number);
}

// A configuration sheet with its captions in row 1, its data rows to follow from row 2.
SheetWriter startConfigurationSheet(xls::Workbook& book, const std::string& fileName, const Formats& formats,
                                    TextCuts& cuts, int number)
{
    SheetWriter info(book.addSheet(configurationSheetName(number)), formats, cuts);
    startSheet(info.sheet, fileName);
    for (int c = 0; c < static_cast<int>(std::size(configurationCaptions)); ++c)
        info.sheet.writeText(0, c, configurationCaptions[c], c == 0 ? formats.captionFirst : formats.caption);
    info.sheet.setColumnWidth(0, pathWidth);
    info.sheet.setColumnWidth(1, valueWidth);
    info.sheet.setColumnWidth(2, unitWidth);
    info.sheet.setColumnWidth(3, storageWidth);
    return info;
}

// The format's limits that the layout could break, checked before anything is written.
void checkLayout(const std::vector<std::size_t>& sampleWidths)
{
    std::size_t columns = 0;
    for (std::size_t width : sampleWidths)
        columns += width;
    if (columns + 1 > static_cast<std::size_t>(xls::limits::columns))
        throw std::string("too many data points with values for one sheet: ") + std::to_string(columns) +
            " columns of samples, a sheet holds " + std::to_string(xls::limits::columns - 1);
}

// A row of the configuration sheets for each data point of the structure, one for each element
// of an array; a full sheet goes on in the next, below the captions again.
void writeConfigurationSheets(xls::Workbook& book, const std::string& fileName, const Formats& formats, TextCuts& cuts,
                              const DpSession& session)
{
    int configurationSheets = 1;
    std::optional<SheetWriter> info;
    info.emplace(startConfigurationSheet(book, fileName, formats, cuts, configurationSheets));
    int row = 1;
    for (const DpDescription& dp : session.dpList) {
        const bool array = dp.isArray();
        const std::vector<std::string> elements = array ? splitWords(dp.value) : std::vector<std::string>{dp.value};
        const int count = array ? dp.size : 1;
        const std::string& path = session.pathByDp.at(const_cast<DpDescription*>(&dp));
        for (int i = 0; i < count; ++i, ++row) {
            if (row == xls::limits::rows) {
                info.emplace(startConfigurationSheet(book, fileName, formats, cuts, ++configurationSheets));
                row = 1;
            }
            info->text(row, 0, array ? elementName(path, static_cast<std::size_t>(i)) : path, formats.data, path);
            info->text(row, 2, dp.unitName(), formats.data, path);
            info->text(row, 3, dp.bankName(), formats.data, path);
            info->text(row, 4, std::to_string(dp.size), formats.data, path);
            // An array whose start value has fewer words than elements leaves the
            // others empty.
            info->value(row, 1, static_cast<std::size_t>(i) < elements.size() ? elements[i] : noValue, dp, true, path);
            info->sheet.setRowFormat(row, formats.data);
        }
    }
}

// The columns of the sample sheets: the data points with values, the sheet column of each
// one's first value (behind the time offset), their widths and paths.
struct SampleColumns {
    std::vector<const DpDescription*> dps;
    std::map<const DpDescription*, std::size_t> index;
    std::vector<std::size_t> widths;
    std::vector<int> firstColumn;
    std::vector<const std::string*> paths;
};

SampleColumns sampleColumnsOf(const DpSession& session)
{
    SampleColumns columns;
    columns.dps = sampleColumns(session);
    columns.index = columnIndex(columns.dps);
    columns.widths = sampleWidths(session, columns.dps, columns.index);
    return columns;
}

// What the sample sheets need beyond the layout checked: first columns and paths.
void placeSampleColumns(const DpSession& session, SampleColumns& columns)
{
    int nextColumn = 1;
    for (std::size_t width : columns.widths) {
        columns.firstColumn.push_back(nextColumn);
        nextColumn += static_cast<int>(width);
    }
    for (const DpDescription* dp : columns.dps)
        columns.paths.push_back(&session.pathByDp.at(const_cast<DpDescription*>(dp)));
}

// A sample sheet with its three rows of captions: time offset and start time, then for each
// column its folder's caption, its name and its unit; an array takes a column for each
// element, side by side.
SheetWriter startSampleSheet(xls::Workbook& book, const std::string& fileName, const Formats& formats, TextCuts& cuts,
                             int sheetNumber, const DpSession& session, const SampleColumns& columns)
{
    SheetWriter samples(book.addSheet(continuedName(sampleSheetPrefix, sheetNumber)), formats, cuts);
    startSheet(samples.sheet, fileName);
    samples.sheet.writeBlank(0, 0, formats.captionFirst);
    samples.sheet.writeText(1, 0, timeOffsetCaption, formats.captionFirst);
    samples.text(2, 0, session.localTime, formats.captionFirstPlain, texts::startTimeCell);
    samples.sheet.setColumnWidth(0, timeWidth);
    for (std::size_t c = 0; c < columns.dps.size(); ++c) {
        const DpDescription& dp = *columns.dps[c];
        const std::string caption = dpColumnCaption(session, &dp);
        const std::string& path = *columns.paths[c];
        for (std::size_t i = 0; i < columns.widths[c]; ++i) {
            const int column = columns.firstColumn[c] + static_cast<int>(i);
            samples.sheet.setColumnWidth(column, sampleWidth);
            samples.text(0, column, caption, formats.caption, path);
            samples.text(1, column, dp.isArray() ? elementName(dp.name, i) : dp.name, formats.caption, path);
            samples.text(2, column, dp.unitName(), formats.captionPlain, path);
        }
    }
    return samples;
}

// Writes one recording row on a sample sheet: its time offset, then each column's values.
// values and elements are scratch, reused from row to row.
void writeSampleRow(SheetWriter& samples, int sheetRow, const DpRow& row, const Formats& formats,
                    const SampleColumns& columns, std::vector<std::optional<std::string_view>>& values,
                    std::vector<std::string_view>& elements)
{
    samples.cell(sheetRow, 0, makeCellValue(row.first, "Float"), texts::timeOffsetCell);
    samples.sheet.setRowFormat(sheetRow, formats.data);
    rowValues(row.second, columns.index, values);
    for (std::size_t c = 0; c < values.size(); ++c) {
        if (!values[c])
            continue;
        columnTexts(*columns.dps[c], *values[c], elements);
        for (std::size_t i = 0; i < elements.size(); ++i)
            samples.value(sheetRow, columns.firstColumn[c] + static_cast<int>(i), elements[i], *columns.dps[c], false,
                          *columns.paths[c]);
    }
}

} // namespace

void Converter::exportXls(const std::string& fileName)
{
    log(texts::exportStarted(fileName));
    const std::size_t rowCount = dpSession.rows.size();
    progress.setDetail(fileName, 0, static_cast<std::int64_t>(rowCount));
    progress.processEvents();

    SampleColumns columns = sampleColumnsOf(dpSession);
    checkLayout(columns.widths);
    OutputFile out(fileName);
    try {
        xls::Workbook book(out.path());
        const Formats formats = addFormats(book);

        log(texts::buildingInfoSheet);
        TextCuts cuts(*this);
        writeConfigurationSheets(book, fileName, formats, cuts, dpSession);
        log(texts::infoSheetDone);

        placeSampleColumns(dpSession, columns);
        std::vector<std::optional<std::string_view>> values;
        std::vector<std::string_view> elements;
        std::size_t exported = 0;
        auto cursor = dpSession.rows.begin();
        for (int sheetNumber = 1; cursor != dpSession.rows.end(); ++sheetNumber) {
            log(texts::buildingSampleSheet);
            SheetWriter samples = startSampleSheet(book, fileName, formats, cuts, sheetNumber, dpSession, columns);
            for (int sheetRow = sampleHeadingRows;
                 sheetRow < sampleHeadingRows + rowsPerSampleSheet && cursor != dpSession.rows.end();
                 ++sheetRow, ++cursor) {
                if (sheetRow % rowsBetweenChecks == 0)
                    exportCheckpoint(exported);
                ++exported;
                writeSampleRow(samples, sheetRow, *cursor, formats, columns, values, elements);
            }
            log(texts::sampleSheetDone);
        }
        cuts.finish();
        if (rowCount == 0)
            book.addSheet(emptySecondSheet);

        log(texts::writingOutputFile);
        progress.nextStep(texts::writingFile);
        progress.setDetail(fileName, 0, 1);
        progress.processEvents();
        book.close();
    } catch (const xls::Error& e) {
        throw std::string(e.what());
    }
    out.commit();
    log(texts::exportFinished(fileName));
}
