#include "Converter.h"
#include "RowPlacement.h"
#include "StructureImport.h"
#include "Texts.h"
#include "XmlPatterns.h"

#include "movra/xml/failure.h"
#include "movra/xml/ixmlstream.h"
#include "movra/xml/node.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace {

// Progress is shown, and Abort honoured, at every 102nd row of a document: often enough
// for the display, rarely enough to cost nothing.
constexpr int rowsPerUpdate = 102;

// The document file.
class DocumentFile : public std::filebuf {
public:
    // Throws the error text of a file that cannot be opened, with the system's reason.
    explicit DocumentFile(const std::string& fileName)
    {
        if (!open(fileName, std::ios::in | std::ios::binary))
            throw texts::unableToOpenInputFile(fileName, std::strerror(errno));
        // A folder opens for reading here and fails only at its first read, which would
        // report it as an error of the conversion rather than as an input it cannot take.
        struct stat status {};
        if (::stat(fileName.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            throw texts::unableToOpenInputFile(fileName, std::strerror(EISDIR));
    }

    // Bytes in the file when asked; 0 when it cannot be read.
    std::int64_t length()
    {
        const std::streamoff end = pubseekoff(0, std::ios::end, std::ios::in);
        pubseekoff(0, std::ios::beg, std::ios::in);
        return end > 0 ? end : 0;
    }

    // Passes over a UTF-8 byte-order mark at the very start of the file, which some editors
    // write in front of what they save; returns its length (0 without one). A mark anywhere
    // else is left to the reader, for which it is no XML.
    std::int64_t skipByteOrderMark()
    {
        if (sgetc() == traits_type::eof() || egptr() - gptr() < static_cast<std::ptrdiff_t>(byteOrderMark.size()) ||
            std::string_view(gptr(), byteOrderMark.size()) != byteOrderMark)
            return 0;
        gbump(static_cast<int>(byteOrderMark.size()));
        return static_cast<std::int64_t>(byteOrderMark.size());
    }

private:
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
};

// Puts the rows that a document added into order, however its import ends.
class RowOrder {
public:
    explicit RowOrder(DpSession& session) : session(session), from(session.rows.size()) {}
    RowOrder(const RowOrder&) = delete;
    RowOrder& operator=(const RowOrder&) = delete;
    ~RowOrder() { session.orderRows(from); }

private:
    DpSession& session;
    const std::size_t from;
};

// One call's reading of one document into the session.
class ZdatReader {
public:
    // start: the offset in the file where the input stands, for the offsets that the log and
    // the errors name.
    ZdatReader(Converter& converter, std::istream& input, std::int64_t start)
        : converter(converter), session(converter.dpSession), in(input), start(start)
    {
        in.skipComments = true;
        // Texts keep their bytes: a row's words are split by their own rules, which keep
        // the blanks inside a quoted text, and a start value is taken as it stands.
        in.normalizeWhitespace = false;
    }

    // False when the document ended before its root element began: it was cut right after
    // the declaration.
    bool read();
    // Whether a failure of the reader came from a document cut short: its bytes ran out, after
    // the first, while all of them were sound.
    bool cutShort() const { return in.cutShort() && in.offset() > 0; }
    // After a failure: the offset where the construct that broke the document began.
    std::int64_t failedAt() const { return start + in.failedAt(); }
    // The bytes read of the file; once the input has run out, its size.
    std::int64_t bytesRead() const { return start + in.offset(); }
    // Takes back the row whose end tag the document did not reach.
    void dropTornRow();
    int rows() const { return rowCount; }
    // Rows whose values could not be placed with certainty, and the dtime of the first.
    int undecidableRows() const { return undecidableCount; }
    const std::string& firstUndecidable() const { return firstUndecidableTime; }

private:
    void readSamples();
    void readRow();
    void readAfterRoot();
    void requireEnd(const std::string& error);
    void showProgress();
    void startColumns();
    DpDescription* undescribedColumn(const std::string& path);
    DpDescription* const* columnList(std::size_t count);

    Converter& converter;
    DpSession& session;
    movra::xml::ixmlstream in;
    const std::int64_t start;
    std::uint64_t pathBytes = 0; // of the data-point paths of the document's structures
    // The columns of the current `samples` element and, found on first use, the count of
    // each in valueCount (map elements stay where they are).
    std::vector<DpDescription*> columns;
    std::vector<int*> counts;
    // The columns as the rows see them: a copy in the arena that takes new columns in place
    // while it has room and is copied whole, to twice the room, when not; the rows already
    // read keep the copy they point to, whose first columns never change.
    DpDescription** listed = nullptr;
    std::size_t listedCount = 0;
    std::size_t listedRoom = 0;
    int rowCount = 0;
    int rowsSinceUpdate = 0;
    bool droppedReported = false;
    std::set<const DpDescription*> undescribedReported;
    bool rowOpen = false; // the last row of the session awaits its end tag
    bool rowUndecidable = false;
    int undecidableCount = 0;
    std::string firstUndecidableTime;
    std::string text;
    RowPlacement placement;
};

bool ZdatReader::read()
{
    if (!in.expect(zdat::declaration))
        throw importError::notAnXmlFile;
    if (!in.expect(zdat::root)) {
        const movra::xml::node* next = in.peek();
        if (next && next->type() == movra::xml::code::enddocument)
            return false;
        throw importError::rootExpected;
    }
    zdat::readAttributes(in);
    for (;;) {
        if (in.expect(zdat::endTag)) {
            readAfterRoot();
            return true;
        } else if (in.expect(zdat::measurement)) {
            std::string localTime;
            zdat::readAttributes(in, {{"localtime", &localTime}});
            session.localTime = std::move(localTime);
            requireEnd(importError::measurementEndExpected);
        } else if (in.expect(zdat::summary)) {
            zdat::readAttributes(in);
            requireEnd(importError::summaryEndExpected);
        } else if (in.expect(zdat::structure)) {
            zdat::readAttributes(in);
            startColumns();
            std::vector<std::string> folders;
            readStructure(session, in, folders, pathBytes);
        } else if (in.expect(zdat::samples)) {
            zdat::readAttributes(in);
            startColumns();
            readSamples();
        } else {
            const std::unique_ptr<movra::xml::node> unexpected(in.get());
            if (unexpected && unexpected->type() == movra::xml::code::tag)
                throw importError::unexpectedTagInZdat + static_cast<const movra::xml::tag&>(*unexpected).name;
            throw importError::unexpectedNodeInZdat;
        }
    }
}

// After the root element only what adds no data may follow: blanks, comments and processing
// instructions. Anything else, a second recording above all, would be left unread.
void ZdatReader::readAfterRoot()
{
    using namespace movra::xml;
    for (const node* next; (next = in.peek()) && next->type() != code::enddocument; in.drop()) {
        // A second declaration reads as an instruction of that name: a second document begins.
        if (next->type() != code::instruction || static_cast<const instruction*>(next)->target == "xml")
            throw importError::contentAfterRoot + texts::brokenAt(start + in.nodeOffset());
    }
}

void ZdatReader::startColumns()
{
    columns.clear();
    counts.clear();
    placement.clear();
    listed = nullptr;
    listedCount = listedRoom = 0;
}

// The column of a path that no structure has described: its values are kept as texts under
// its path, and the log says so once an import.
DpDescription* ZdatReader::undescribedColumn(const std::string& path)
{
    const auto entry = session.undescribedByPath.emplace(path, nullptr);
    if (entry.second) {
        session.undescribed.push_back(DpDescription::undescribed(path));
        entry.first->second = &session.undescribed.back();
        session.pathByDp[entry.first->second] = path;
    }
    if (undescribedReported.insert(entry.first->second).second)
        converter.log(texts::noDescription(path));
    return entry.first->second;
}

// The first count columns (count at most columns.size()) as a list that stays as it is.
DpDescription* const* ZdatReader::columnList(std::size_t count)
{
    if (listedCount < count) {
        if (listedRoom < count) {
            const std::size_t room = std::max(count, 2 * listedRoom);
            DpDescription** const grown = session.arena.allocate<DpDescription*>(room);
            std::copy(listed, listed + listedCount, grown);
            listed = grown;
            listedRoom = room;
        }
        std::copy(columns.begin() + static_cast<std::ptrdiff_t>(listedCount),
                  columns.begin() + static_cast<std::ptrdiff_t>(count), listed + listedCount);
        listedCount = count;
    }
    return listed;
}

void ZdatReader::requireEnd(const std::string& error)
{
    if (!in.expect(zdat::endTag))
        throw error;
}

void ZdatReader::readSamples()
{
    for (;;) {
        if (in.expect(zdat::endTag)) {
            return;
        } else if (in.expect(zdat::value)) {
            std::string path;
            zdat::readAttributes(in, {{"path", &path}});
            const auto entry = session.dpByPath.emplace(std::move(path), nullptr).first;
            DpDescription* const described = entry->second;
            columns.push_back(described ? described : undescribedColumn(entry->first));
            // A column without description takes one word of a row, unchecked.
            placement.addColumn(described);
            counts.push_back(nullptr);
            requireEnd(importError::valueEndExpected);
        } else if (in.expect(zdat::row)) {
            readRow();
        } else {
            throw importError::unexpectedNodeInSamples;
        }
    }
}

// The row's words go to the columns as RowPlacement says. Words beyond the last column of
// a row without a text column are dropped, and rows whose words cannot be placed with
// certainty keep only the values before their first text column; the log says so once a
// document.
void ZdatReader::readRow()
{
    std::string dtime;
    zdat::readAttributes(in, {{"dtime", &dtime}});
    ++rowCount;
    in.readText(text);

    const RowPlacement::Outcome outcome = placement.place(text);
    if (outcome == RowPlacement::Outcome::extraDropped && !droppedReported) {
        droppedReported = true;
        converter.log(texts::extraValuesDropped(dtime));
    }
    rowUndecidable = outcome == RowPlacement::Outcome::undecidable;
    if (rowUndecidable && undecidableCount++ == 0)
        firstUndecidableTime = dtime;
    const std::vector<std::string_view>& values = placement.values();
    const std::size_t kept = values.size();

    std::size_t bytes = 0;
    for (std::size_t i = 0; i < kept; ++i)
        bytes += DpEntryVector::packedSize(values[i].size());
    unsigned char* const packed = kept > 0 ? session.arena.allocate<unsigned char>(bytes) : nullptr;
    unsigned char* to = packed;
    for (std::size_t i = 0; i < kept; ++i)
        to = DpEntryVector::packValue(to, values[i]);
    session.rows.emplace_back(std::move(dtime), DpEntryVector(columnList(kept), packed, kept));
    rowOpen = true;
    for (std::size_t i = 0; i < kept; ++i) {
        if (!counts[i])
            counts[i] = &session.valueCount[columns[i]];
        ++*counts[i];
    }

    showProgress();
    if (!in.expect(zdat::endTag))
        throw importError::rowEndExpected;
    rowOpen = false;
}

void ZdatReader::showProgress()
{
    if (++rowsSinceUpdate < rowsPerUpdate)
        return;
    rowsSinceUpdate = 0;
    converter.progress.setDetailPosition(static_cast<std::int64_t>(in.position()), -1);
    converter.progress.processEvents();
    if (converter.progress.aborted())
        throw errAbortedByUser;
}

void ZdatReader::dropTornRow()
{
    if (!rowOpen)
        return;
    for (const DpEntry& entry : session.rows.back().second) {
        const auto count = session.valueCount.find(entry.first);
        if (--count->second == 0)
            session.valueCount.erase(count);
    }
    session.rows.pop_back();
    rowOpen = false;
    --rowCount;
    if (rowUndecidable)
        --undecidableCount;
}

} // namespace

void Converter::importZdatFile(const std::string& fileName)
{
    log(texts::importingData(fileName));
    DocumentFile file(fileName);
    std::istream input(&file);
    const std::int64_t length = file.length();
    progress.setDetail(fileName, 0, length);
    progress.processEvents();

    dpSession.reserveFor(static_cast<std::uint64_t>(length));
    const RowOrder order(dpSession);
    ZdatReader reader(*this, input, file.skipByteOrderMark());
    bool whole = false;
    try {
        whole = reader.read();
    } catch (const movra::xml::failure& failure) {
        if (!reader.cutShort())
            throw movra::xml::failure(failure.what() + texts::brokenAt(reader.failedAt()));
        reader.dropTornRow();
    }
    if (!whole)
        log(texts::documentEndsEarly(reader.bytesRead(), reader.rows()));
    if (reader.undecidableRows() > 0)
        log(texts::rowsLeftEmpty(reader.undecidableRows(), reader.firstUndecidable()));
    log(texts::importedRows(reader.rows(), fileName));
}
