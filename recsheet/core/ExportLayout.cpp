/*
 * Lays out the sample columns that both writers share: which data points get columns, where each
 * entry of a row lands, how many columns an array takes and what each column is called. The vector
 * from sampleColumns feeds columnIndex, whose map rowValues and sampleWidths use to place entries.
 * columnTexts splits one value into its column texts. dpColumnCaption names a column from the
 * "$NAME" data points of its folders.
 */
#include "ExportLayout.h"

#include "typecodes/ArrayValue.h"

#include <algorithm>

namespace {

const std::string nameDataPoint = ":$NAME";

// The start value of the "$NAME" data point in the folder with the given path, if any.
const std::string* folderName(const DpSession& session, const std::string& folder)
{
    // The folder path plus ":$NAME" is the key of that folder's name data point; folder "A:B"
    // looks up "A:B:$NAME".
    const auto found = session.dpByPath.find(folder + nameDataPoint);
    // A key mapped to a null description counts as no name.
    return found != session.dpByPath.end() && found->second != nullptr ? &found->second->value : nullptr;
}

} // namespace

std::vector<const DpDescription*> sampleColumns(const DpSession& session)
{
    std::vector<const DpDescription*> columns;
    // dpList comes first and undescribed after it, so described columns keep their positions; the
    // const_cast only matches the key type of valueCount.
    for (const std::list<DpDescription>* list : {&session.dpList, &session.undescribed})
        for (const DpDescription& dp : *list)
            if (session.valueCount.count(const_cast<DpDescription*>(&dp)) > 0)
                columns.push_back(&dp);
    return columns;
}

std::map<const DpDescription*, std::size_t> columnIndex(const std::vector<const DpDescription*>& columns)
{
    std::map<const DpDescription*, std::size_t> index;
    for (std::size_t i = 0; i < columns.size(); ++i)
        index[columns[i]] = i;
    return index;
}

void rowValues(const DpEntryVector& entries, const std::map<const DpDescription*, std::size_t>& index,
               std::vector<std::optional<std::string_view>>& values)
{
    // Every slot is reset first, so a column this row lacks reads as nullopt and not as a value
    // left from the previous row.
    values.assign(index.size(), std::nullopt);
    for (const DpEntry& entry : entries) {
        // Entries whose description has no column are skipped.
        const auto column = index.find(entry.first);
        if (column != index.end())
            values[column->second] = entry.second;
    }
}

std::vector<std::size_t> sampleWidths(const DpSession& session, const std::vector<const DpDescription*>& columns,
                                      const std::map<const DpDescription*, std::size_t>& index)
{
    std::vector<std::size_t> widths(columns.size(), 1);
    // Without any array column every width stays 1, so the rows need not be scanned.
    if (std::none_of(columns.begin(), columns.end(), [](const DpDescription* dp) { return dp->isArray(); }))
        return widths;
    std::vector<std::string_view> elements;
    for (const DpRow& row : session.rows)
        for (const DpEntry& entry : row.second) {
            // Null and non-array entries are skipped, since their width is already 1.
            if (!entry.first || !entry.first->isArray())
                continue;
            const auto column = index.find(entry.first);
            // A column as wide as its element count is done: the rows of a recording as the
            // server writes it fill every element, so its first row settles it.
            if (column == index.end() ||
                widths[column->second] == static_cast<std::size_t>(entry.first->elementCount()))
                continue;
            columnTexts(*entry.first, entry.second, elements);
            // The width grows to the most texts any value splits into; values of one array giving
            // 2 and then 3 texts leave its width at 3.
            widths[column->second] = std::max(widths[column->second], elements.size());
        }
    return widths;
}

std::string elementName(const std::string& base, std::size_t i)
{
    return base + "[" + std::to_string(i) + "]";
}

void columnTexts(const DpDescription& dp, std::string_view value, std::vector<std::string_view>& texts)
{
    // Cleared first, so callers can reuse one vector across values.
    texts.clear();
    if (!dp.isArray()) {
        texts.push_back(value);
        return;
    }
    arrayvalue::forEachElement(value, static_cast<std::size_t>(dp.elementCount()),
                               [&](std::string_view element) { texts.push_back(element); });
}

std::string dpColumnCaption(const DpSession& session, const DpDescription* dp)
{
    if (dp == nullptr)
        return "";
    const auto path = session.pathByDp.find(const_cast<DpDescription*>(dp));
    if (path == session.pathByDp.end())
        return "";
    const std::string& p = path->second;
    // k is the last ":" and the part before it is the folder; "A:B:c" tries "A:B:$NAME", then
    // "A:$NAME", and otherwise returns "A:B".
    const std::size_t k = p.rfind(':');
    if (k == std::string::npos)
        return "";
    const std::string parent = p.substr(0, k);
    if (const std::string* name = folderName(session, parent))
        return *name;
    // A path whose only ":" is its first character has an empty parent and no folder above to
    // search.
    if (k == 0)
        return parent;
    const std::size_t k2 = p.rfind(':', k - 1);
    // With a single ":" there is no folder above, so the parent's path is the caption.
    if (k2 == std::string::npos)
        return parent;
    if (const std::string* name = folderName(session, p.substr(0, k2)))
        return *name;
    return parent;
}
