// Imports arbitrary bytes as a zdat document, twice into one session (as a conversion of
// two files does), then checks that every description pointer of the session points into
// its own list and that the value counts add up to the values stored.
#include "recsheet/core/Converter.h"
#include "recsheet/core/Interfaces.h"

#include "movra/xml/failure.h"

#include <boost/lexical_cast.hpp>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {

class NoLog : public MessageLog {
public:
    void log(const std::string&) override {}
    void setStatus(const std::string&) override {}
    void clearLog() override {}
};

// Presses Abort at the checkpoint the input's first byte names (never for 0).
class NoProgress : public ModelProgress {
public:
    explicit NoProgress(int abortAt) : abortAt(abortAt) {}
    void start(const std::string&) override {}
    void finish() override {}
    void processEvents() override { ++checkpoints; }
    bool aborted() const override { return abortAt != 0 && checkpoints >= abortAt; }
    void pause(int) override {}

protected:
    void render() override {}

private:
    int abortAt;
    int checkpoints = 0;
};

class NoQuestions : public Questions {
public:
    void tell(const std::string&, const std::string&) override {}
    bool askYesNo(const std::string&, const std::string&) override { return false; }
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkSession(const DpSession& session)
{
    std::set<const DpDescription*> owned;
    for (const DpDescription& d : session.dpList)
        owned.insert(&d);
    for (const DpDescription& d : session.undescribed)
        owned.insert(&d);
    const auto valid = [&](const DpDescription* d) { return d == nullptr || owned.count(d) != 0; };
    long counted = 0;
    for (const auto& count : session.valueCount) {
        check(valid(count.first) && count.second > 0);
        counted += count.second;
    }
    long stored = 0;
    for (const auto& row : session.rows)
        for (const DpEntry& entry : row.second) {
            // A value may be the empty text: a quoted empty text, or an item without elements.
            check(valid(entry.first));
            ++stored;
        }
    check(counted == stored);
    for (const auto& entry : session.dpByPath)
        check(valid(entry.second));
    for (const auto& entry : session.pathByDp)
        check(entry.first != nullptr && valid(entry.first));
    for (const auto& entry : session.undescribedByPath)
        check(entry.second != nullptr && valid(entry.second) && session.pathByDp.at(entry.second) == entry.first);
    check(session.pathByDp.size() == session.dpList.size() + session.undescribed.size());
}

// The importer reads files: each input goes to one file of this process, removed at exit.
struct ScratchFile {
    ScratchFile() : name("/tmp/fuzz_zdat_import." + std::to_string(::getpid()) + ".zdat") {}
    ~ScratchFile() { std::remove(name.c_str()); }
    const std::string name;
};

const std::string& scratchFile()
{
    static const ScratchFile file;
    return file.name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    NoLog log;
    NoProgress progress(data[0] % 4);
    NoQuestions questions;
    Converter converter(log, progress, questions, false);
    for (int pass = 0; pass < 2; ++pass) {
        try {
            converter.importZdatFile(scratchFile());
        } catch (const std::string&) {
        } catch (const boost::bad_lexical_cast&) {
        } catch (const movra::xml::failure&) {}
        checkSession(converter.dpSession);
    }
    return 0;
}
