#include "Converter.h"
#include "Csv.h"
#include "ExportLayout.h"
#include "ExportTexts.h"
#include "OutputFile.h"

namespace {

const std::string timeCaption = "Time";
constexpr char separator = ',';
constexpr char lineEnd = '\n';
constexpr std::size_t flushAt = 1 << 16;

} // namespace

// The whole table, laid out as the sample sheets are but on one sheet: a line with "Time"
// and the data-point paths (an array's followed by "[i]" for each element its values fill),
// then a line for each row in dtime order with the time offset and each column's value text
// (empty where the row has none), an array's elements a field each.
void Converter::exportCsv(const std::string& fileName)
{
    log(texts::exportStarted(fileName));
    progress.setDetail(fileName, 0, static_cast<std::int64_t>(dpSession.rows.size()));
    progress.processEvents();

    OutputFile out(fileName);
    const std::vector<const DpDescription*> columns = sampleColumns(dpSession);
    const auto index = columnIndex(columns);
    const std::vector<std::size_t> widths = sampleWidths(dpSession, columns, index);

    std::string text = timeCaption;
    const auto writeWhenFull = [&] {
        if (text.size() >= flushAt) {
            out.write(text.data(), text.size());
            text.clear();
        }
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const DpDescription& dp = *columns[c];
        const std::string& path = dpSession.pathByDp.at(const_cast<DpDescription*>(&dp));
        for (std::size_t i = 0; i < widths[c]; ++i) {
            text += separator;
            appendCsvField(text, dp.isArray() ? elementName(path, i) : path);
            writeWhenFull();
        }
    }
    text += lineEnd;

    std::vector<std::optional<std::string_view>> values;
    std::vector<std::string_view> elements;
    std::size_t written = 0;
    for (const auto& [dtime, entries] : dpSession.rows) {
        if (written % rowsBetweenChecks == 0)
            exportCheckpoint(written);
        ++written;
        appendCsvField(text, timeOffsetText(dtime));
        rowValues(entries, index, values);
        for (std::size_t c = 0; c < values.size(); ++c) {
            if (values[c])
                columnTexts(*columns[c], *values[c], elements);
            for (std::size_t i = 0; i < widths[c]; ++i) {
                text += separator;
                if (values[c] && i < elements.size())
                    appendCsvField(text, elements[i]);
            }
        }
        text += lineEnd;
        writeWhenFull();
    }
    out.write(text.data(), text.size());
    out.commit();
    log(texts::exportFinished(fileName));
}
