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
#include "xls/Workbook.h"

#include <cmath>
#include <iterator>

namespace {

// Layout of the workbook, rows and columns counted from 0.
constexpr int rowsPerSampleSheet = 29997;
constexpr int sampleHeadingRows = 3;
constexpr int captionRowHeight = 390;
constexpr int pathWidth = 15000, valueWidth = 5000, unitWidth = 2000, storageWidth = 4000;
constexpr int timeWidth = 6000, sampleWidth = 3000;
// Progress and Abort are looked at before every this many sheet rows.
constexpr int rowsBetweenChecks = 100;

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

// Writes the cells of one workbook; texts of the documents go through code page 1252.
class SheetWriter {
public:
    SheetWriter(xls::Sheet& sheet, const Formats& formats) : sheet(sheet), formats(formats) {}

    void text(int row, int column, const std::string& bytes, xls::FormatId format)
    {
        sheet.writeText(row, column, windows1252ToUtf8(bytes, scratch), format);
    }

    // A value typed by its data point's kind: floats and integers as numbers, booleans as
    // booleans where asked for, anything else as text. Invalid floats, and numbers that
    // have no cell form, are an empty red cell.
    void value(int row, int column, std::string_view text, const DpDescription& dp, bool booleans)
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
        cell(row, column, makeCellValue(valueText, type));
    }

    void cell(int row, int column, const CellValue& v)
    {
        if (const double* number = std::get_if<double>(&v)) {
            if (std::isfinite(*number))
                sheet.writeNumber(row, column, *number, formats.data);
            else
                sheet.writeBlank(row, column, formats.invalid);
        } else if (const bool* boolean = std::get_if<bool>(&v)) {
            sheet.writeBoolean(row, column, *boolean, formats.data);
        } else {
            text(row, column, std::get<std::string>(v), formats.data);
        }
    }

    xls::Sheet& sheet;

private:
    const Formats& formats;
    std::string scratch;
    std::string valueText;
};

void startSheet(xls::Sheet& sheet, const std::string& fileName)
{
    sheet.setHeader(pageHeader(fileName, sheet.name()));
    sheet.setFooter(texts::footer);
    sheet.setRowHeight(0, captionRowHeight);
}

// The format's limits that the layout could break, checked before anything is written.
void checkLayout(const DpSession& session, const std::vector<std::size_t>& sampleWidths)
{
    std::size_t columns = 0;
    for (std::size_t width : sampleWidths)
        columns += width;
    if (columns + 1 > static_cast<std::size_t>(xls::limits::columns))
        throw std::string("too many data points with values for one sheet: ") + std::to_string(columns) +
            " columns of samples, a sheet holds " + std::to_string(xls::limits::columns - 1);
    std::size_t configurationRows = 1;
    for (const DpDescription& dp : session.dpList)
        configurationRows += dp.isArray() ? static_cast<std::size_t>(dp.size) : 1;
    if (configurationRows > static_cast<std::size_t>(xls::limits::rows))
        throw std::string("too many data points for the configuration sheet: ") + std::to_string(configurationRows) +
            " rows, a sheet holds " + std::to_string(xls::limits::rows);
}

} // namespace

void Converter::exportXls(const std::string& fileName)
{
    log(texts::exportStarted(fileName));
    const std::size_t rowCount = dpSession.rows.size();
    progress.setDetail(fileName, 0, static_cast<std::int64_t>(rowCount));
    progress.processEvents();

    const std::vector<const DpDescription*> columns = sampleColumns(dpSession);
    const auto index = columnIndex(columns);
    const std::vector<std::size_t> widths = sampleWidths(dpSession, columns, index);
    checkLayout(dpSession, widths);
    OutputFile out(fileName);
    try {
        xls::Workbook book(out.path());
        const Formats formats = addFormats(book);

        log(texts::buildingInfoSheet);
        SheetWriter info(book.addSheet(configurationSheet), formats);
        startSheet(info.sheet, fileName);
        for (int c = 0; c < static_cast<int>(std::size(configurationCaptions)); ++c)
            info.sheet.writeText(0, c, configurationCaptions[c], c == 0 ? formats.captionFirst : formats.caption);
        info.sheet.setColumnWidth(0, pathWidth);
        info.sheet.setColumnWidth(1, valueWidth);
        info.sheet.setColumnWidth(2, unitWidth);
        info.sheet.setColumnWidth(3, storageWidth);
        int row = 1;
        for (const DpDescription& dp : dpSession.dpList) {
            const bool array = dp.isArray();
            const std::vector<std::string> elements = array ? splitWords(dp.value) : std::vector<std::string>{dp.value};
            const int count = array ? dp.size : 1;
            const std::string& path = dpSession.pathByDp.at(const_cast<DpDescription*>(&dp));
            for (int i = 0; i < count; ++i, ++row) {
                info.text(row, 0, array ? elementName(path, static_cast<std::size_t>(i)) : path, formats.data);
                info.text(row, 2, dp.unitName(), formats.data);
                info.text(row, 3, dp.bankName(), formats.data);
                info.text(row, 4, std::to_string(dp.size), formats.data);
                // An array whose start value has fewer words than elements leaves the
                // others empty.
                info.value(row, 1, static_cast<std::size_t>(i) < elements.size() ? elements[i] : noValue, dp, true);
                info.sheet.setRowFormat(row, formats.data);
            }
        }
        log(texts::infoSheetDone);

        // The sheet column of each data point's first value, behind the time offset.
        std::vector<int> firstColumn;
        int nextColumn = 1;
        for (std::size_t width : widths) {
            firstColumn.push_back(nextColumn);
            nextColumn += static_cast<int>(width);
        }
        std::vector<std::optional<std::string_view>> values;
        std::vector<std::string_view> elements;
        std::size_t exported = 0;
        auto cursor = dpSession.rows.begin();
        for (int sheetNumber = 1; cursor != dpSession.rows.end(); ++sheetNumber) {
            log(texts::buildingSampleSheet);
            SheetWriter samples(book.addSheet(sampleSheetPrefix + std::to_string(sheetNumber)), formats);
            startSheet(samples.sheet, fileName);
            samples.sheet.writeBlank(0, 0, formats.captionFirst);
            samples.sheet.writeText(1, 0, timeOffsetCaption, formats.captionFirst);
            samples.text(2, 0, dpSession.localTime, formats.captionFirstPlain);
            samples.sheet.setColumnWidth(0, timeWidth);
            // An array takes a column for each element, side by side.
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const DpDescription& dp = *columns[c];
                const std::string caption = dpColumnCaption(dpSession, &dp);
                for (std::size_t i = 0; i < widths[c]; ++i) {
                    const int column = firstColumn[c] + static_cast<int>(i);
                    samples.sheet.setColumnWidth(column, sampleWidth);
                    samples.text(0, column, caption, formats.caption);
                    samples.text(1, column, dp.isArray() ? elementName(dp.name, i) : dp.name, formats.caption);
                    samples.text(2, column, dp.unitName(), formats.captionPlain);
                }
            }
            for (int sheetRow = sampleHeadingRows;
                 sheetRow < sampleHeadingRows + rowsPerSampleSheet && cursor != dpSession.rows.end();
                 ++sheetRow, ++cursor) {
                if (sheetRow % rowsBetweenChecks == 0) {
                    progress.setDetailPosition(static_cast<std::int64_t>(exported), -1);
                    progress.processEvents();
                    if (progress.aborted())
                        throw errAbortedByUser;
                }
                ++exported;
                samples.cell(sheetRow, 0, makeCellValue(cursor->first, "Float"));
                samples.sheet.setRowFormat(sheetRow, formats.data);
                rowValues(cursor->second, index, values);
                for (std::size_t c = 0; c < values.size(); ++c) {
                    if (!values[c])
                        continue;
                    columnTexts(*columns[c], *values[c], elements);
                    for (std::size_t i = 0; i < elements.size(); ++i)
                        samples.value(sheetRow, firstColumn[c] + static_cast<int>(i), elements[i], *columns[c], false);
                }
            }
            log(texts::sampleSheetDone);
        }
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
