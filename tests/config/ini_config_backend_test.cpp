/*
 * Tests the INI configuration back end: parsing text into sections of keys, and saves that rewrite
 * the whole file with fixed start and end comment lines and sections and keys in byte order, only
 * after a change. Saves keep the file's mode and group, write through a symbolic link, leave no
 * temporary file, and on failure keep both the old file and the pending change, so a later flush
 * retries it. Cases that change user, limit the file size or rely on exit handlers run in a forked
 * child through exitStatusOf, so the test process keeps its own rights and limits. The last tests
 * cover makeConfigBackend's choice by type word and Setting's reads with a default.
 */
#include "movra/config/atomic_file.h"
#include "movra/config/ini_config_backend.h"
#include "movra/config/make_config_backend.h"
#include "movra/config/setting.h"

#include "tests/support/ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using movra::config::IniConfigBackend;
using movra::config::IniSections;
using movra::config::makeConfigBackend;
using movra::config::Setting;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

const std::string emptyFile = "; start of config file\n\n; end of config file\n";

// The store as parsed from the file it was built on: what a later process would see.
IniSections reloaded(const std::string& file)
{
    // Parsing the saved bytes directly, rather than opening a second back end, compares the exact
    // store and avoids the keys that a lookup would create.
    return movra::config::parseIni(readBytes(file));
}

// Sorted so that listings compare regardless of directory order; the tests use it to prove that no
// temporary file stayed beside the saved one.
std::vector<std::string> folderEntries(const boost::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process; its exit status, or -1 when it did not exit normally.
int exitStatusOf(const std::function<void()>& body)
{
    // Flushes every stdio stream before fork, so text buffered in the parent is not written a
    // second time by the child.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // body may end the child itself with its own status (via _exit or std::exit); falling
        // through gives status 0, and _exit skips the atexit handlers and stdio buffers inherited
        // from the parent.
        body();
        ::_exit(0);
    }
    int status = 0;
    // A failed fork, a failed wait, or a child ended by a signal (for example abort on an uncaught
    // exception) all give -1, which no test expects.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// name becomes the suffix of the generated test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P; expected is the whole parsed store.
struct LoadCase {
    const char* name;
    std::string text;
    IniSections expected;
};

class IniLoad : public testing::TestWithParam<LoadCase> {};

// Checks each expected key through lookups, then compares the whole parse with expected, which
// also catches extra sections or keys that lookups alone would miss.
TEST_P(IniLoad, readsTheStoreThatTheTextHolds)
{
    ScratchDir dir;
    writeBytes(dir / "server.ini", GetParam().text);
    IniConfigBackend backend(dir / "server.ini");
    const IniSections& expected = GetParam().expected;
    for (const auto& [section, keys] : expected)
        for (const auto& [key, value] : keys) {
            // Keys that come before any section sit in section "" and are addressed by the bare
            // key, as "k" in the keyBeforeAnySection case.
            const std::string path = section.empty() ? key : section + "/" + key;
            EXPECT_TRUE(backend.hasValue(path)) << path;
            EXPECT_EQ(backend.getValue(path), value) << path;
        }
    EXPECT_EQ(movra::config::parseIni(GetParam().text), expected);
}

// From "x = 1 " the key runs to the first '=' and nothing is trimmed, giving key "x " and value "
// 1 "; "y=2=3" gives value "2=3"; "noequals" and the unclosed "[c" add nothing; "  [b] trailing"
// opens section b despite the indent and the text after the bracket; "z=" gives an empty value.
const IniSections sampleStore = {{"a", {{"x ", " 1 "}, {"y", "2=3"}}}, {"b", {{"z", ""}}}};

// A single '\r' before each line end is dropped; ';' starts a comment only at the start of a line
// (after blanks), so "m=a;b" keeps it; a later duplicate key wins; a header with no keys after it,
// such as "[]", leaves no section; a section name runs to the last ']' of its line and keeps its
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniLoad,
    testing::Values(LoadCase{"sample", "[a]\nx = 1 \ny=2=3\nnoequals\n  [b] trailing\nz=\n[c\n", sampleStore},
                    LoadCase{"sampleWrittenOnWindows",
                             "[a]\r\nx = 1 \r\ny=2=3\r\nnoequals\r\n  [b] trailing\r\nz=\r\n[c\r\n", sampleStore},
                    LoadCase{"onlyOneCarriageReturnDropped", "[s]\nk=v\r\r\n", {{"s", {{"k", "v\r"}}}}},
                    LoadCase{"keyBeforeAnySection", "k=v", {{"", {{"k", "v"}}}}},
                    LoadCase{"commentsAndLaterDuplicates",
                             "; comment=1\n[s]\n\t;x=2\nk=old\nk=new\nm=a;b\n[]\n",
                             {{"s", {{"k", "new"}, {"m", "a;b"}}}}},
                    LoadCase{"sectionNameUpToLastBracket",
                             "[a]b]c\nk=v\n[ sp ]\nq=\n",
                             {{"a]b", {{"k", "v"}}}, {" sp ", {{"q", ""}}}}},
                    LoadCase{"emptyAndBlankFile", " \n\t\r\n\v\f", {}}),
    [](const testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

// Constructing on an absent file does not throw; the store is just empty.
TEST(IniConfigBackend, missingFileGivesAnEmptyStore)
{
    ScratchDir dir;
    IniConfigBackend backend(dir / "absent.ini");
    EXPECT_FALSE(backend.hasValue("basic/port"));
    EXPECT_THAT(backend.listSections(""), IsEmpty());
}

// Each section is written as its "[name]" line, its key=value lines and a blank line, between the
// fixed start and end comments.
TEST(IniConfigBackend, savesSectionsAndKeysInByteOrder)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    IniConfigBackend backend(file);
    backend.setValue("a/b", "1");
    backend.flush();
    EXPECT_EQ(readBytes(file), "; start of config file\n\n[a]\nb=1\n\n; end of config file\n");

    // The last '/' splits the path, so this goes to section "services/meas1", key "port"; "k" goes
    // to the root section "", which sorts first as "[]", and "B" sorts before "b".
    backend.setValue("services/meas1/port", "COM3");
    backend.setValue("k", "v");
    backend.setValue("a/B", "2");
    // A path ending in '/' names an empty key, saved as the line "="; listValues on an absent
    // section creates it, so "[bare]" is saved with no keys.
    backend.createValue("empty/");
    backend.listValues("bare");
    backend.flush();
    EXPECT_EQ(readBytes(file), "; start of config file\n\n"
                               "[]\nk=v\n\n"
                               "[a]\nB=2\nb=1\n\n"
                               "[bare]\n\n"
                               "[empty]\n=\n\n"
                               "[services/meas1]\nport=COM3\n\n"
                               "; end of config file\n");
    IniConfigBackend again(file);
    EXPECT_EQ(again.getValue("services/meas1/port"), "COM3");
    EXPECT_EQ(again.getValue("k"), "v");
}

TEST(IniConfigBackend, lookupsCreateWhatTheyLookUp)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    IniConfigBackend backend(file);
    // getValue on a missing key returns "" and adds the key in memory, so hasValue turns true, but
    // the store is not marked changed and flush writes nothing.
    EXPECT_EQ(backend.getValue("basic/base_path"), "");
    EXPECT_TRUE(backend.hasValue("basic/base_path"));
    // A read alone does not make the store dirty.
    backend.flush();
    EXPECT_FALSE(boost::filesystem::exists(file));

    backend.createValue("basic/port");
    backend.flush();
    // The first real change writes base_path, which the earlier read added, along with port.
    EXPECT_EQ(reloaded(file), (IniSections{{"basic", {{"base_path", ""}, {"port", ""}}}}));

    // createValue on an existing key keeps its value.
    backend.setValue("basic/port", "8081");
    backend.createValue("basic/port");
    EXPECT_EQ(backend.getValue("basic/port"), "8081");
}

TEST(IniConfigBackend, flushWritesOnlyAfterAChange)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    const std::string handWritten = "; mine\n[basic]\nport=8080\n";
    writeBytes(file, handWritten);
    IniConfigBackend backend(file);
    // With no change, flush leaves the hand-written file, comment included; any change rewrites it
    // in the back end's own form and the hand-written comment is lost.
    backend.flush();
    EXPECT_EQ(readBytes(file), handWritten);

    // Removing what is not there still counts as a change.
    backend.removeValue("basic/nothing");
    backend.flush();
    EXPECT_EQ(readBytes(file), "; start of config file\n\n[basic]\nport=8080\n\n; end of config file\n");

    // Removing the last key of a section keeps the section's header in the file.
    backend.removeValue("basic/port");
    backend.flush();
    EXPECT_EQ(readBytes(file), "; start of config file\n\n[basic]\n\n; end of config file\n");
}

TEST(IniConfigBackend, listsSectionsBelowAPathAndKeysOfASection)
{
    ScratchDir dir;
    IniConfigBackend backend(dir / "server.ini");
    // "/top/k" makes a section named "/top", and "servicesX/y" a section "servicesX".
    for (const char* path : {"services/one/service", "services/one/extra/x", "servicesX/y", "services/two/a", "/top/k",
                             "services/two/b", "services/two/A"})
        backend.setValue(path, "v");
    // listSections returns the sections whose names start with the path followed by '/', with that
    // prefix cut off, so nested ones come as "one/extra" and "servicesX" is not matched; with ""
    // only "/top" matches, giving "top".
    EXPECT_THAT(backend.listSections("services"), ElementsAre("one", "one/extra", "two"));
    EXPECT_THAT(backend.listSections(""), ElementsAre("top"));
    EXPECT_THAT(backend.listSections("services/two"), IsEmpty());
    // Keys are listed in byte order, uppercase first.
    EXPECT_THAT(backend.listValues("services/two"), ElementsAre("A", "a", "b"));
    EXPECT_THAT(backend.listValues("nowhere"), IsEmpty());
    // listValues("nowhere") has created that section, yet it stays unlisted because its name has
    // no leading '/'.
    EXPECT_THAT(backend.listSections(""), ElementsAre("top"));
    // A section is not a value: hasValue is false for a path that names only a section.
    EXPECT_FALSE(backend.hasValue("services/one"));
}

// A line end in a name or value would write lines of its own into the file.
TEST(IniConfigBackend, ignoresNamesAndValuesHoldingLineEndsOrNul)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    IniConfigBackend backend(file);
    backend.setValue("basic/port", "8080");
    backend.flush();
    const std::string saved = readBytes(file);

    // The NUL case is built with an explicit length of 3, since a plain literal would end at the
    // zero byte.
    const std::string bad[] = {"\n[services/evil]\nservice=FileService", "x\ry", std::string("a\0b", 3)};
    // Each write, create, read and remove involving such a text is dropped: reads give "", lists
    // stay empty, no section appears, and nothing counts as a change, so the file stays byte for
    // byte.
    for (const std::string& text : bad) {
        backend.setValue("basic/port", text);
        backend.setValue("basic/" + text, "1");
        backend.setValue(text + "/key", "1");
        backend.createValue("basic/" + text);
        EXPECT_EQ(backend.getValue(text + "/key"), "");
        EXPECT_THAT(backend.listValues(text), IsEmpty());
        backend.removeValue(text + "/key");
    }
    EXPECT_EQ(backend.getValue("basic/port"), "8080");
    EXPECT_THAT(backend.listSections(""), IsEmpty());
    backend.flush();
    EXPECT_EQ(readBytes(file), saved);
    EXPECT_EQ(reloaded(file), (IniSections{{"basic", {{"port", "8080"}}}}));
}

// A save replaces the file with one of the same mode; a file without write permission for its
// owner stays byte for byte and the save fails, though the folder would let it be replaced
// (and root could write it).
TEST(IniConfigBackend, saveKeepsTheModeAndRefusesAFileItsOwnerMadeReadOnly)
{
    struct Case {
        mode_t mode;
        bool saved;
    };
    // The owner's write bit alone decides: 0200 saves, while 0444, 0464 and 0466 fail even when
    // group or others may write.
    const Case cases[] = {
        {0644, true}, {0640, true}, {0600, true}, {0200, true}, {0444, false}, {0464, false}, {0466, false},
    };
    for (const Case& c : cases) {
        std::ostringstream mode;
        mode << std::oct << c.mode;
        SCOPED_TRACE(mode.str());
        ScratchDir dir;
        const std::string file = dir / "server.ini";
        const std::string old = "; mine\n[basic]\nport=1\n";
        writeBytes(file, old);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        IniConfigBackend backend(file);
        backend.setValue("basic/port", "2");
        if (c.saved) {
            backend.flush();
            EXPECT_EQ(reloaded(file), (IniSections{{"basic", {{"port", "2"}}}}));
        } else {
            try {
                backend.flush();
                ADD_FAILURE() << "a read-only file was replaced";
            } catch (const std::system_error& e) {
                // The message is "cannot save", the path as given, and the system's text for the
                // error.
                EXPECT_EQ(e.what(), "cannot save " + file + ": Permission denied");
            }
            EXPECT_EQ(readBytes(file), old);
        }
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        // Masking with 07777 drops the file-type bits; the replacing file must carry exactly the
        // old permission bits, whether or not the save happened.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // Neither a good nor a refused save leaves a temporary file in the folder.
        EXPECT_THAT(folderEntries(dir.path()), ElementsAre("server.ini"));
    }
}

// A server that is not the file's owner cannot give the new file away, but keeps the file's
// group when it belongs to that group, as the installed service does with its group.
TEST(IniConfigBackend, saveByAnotherUserKeepsTheGroup)
{
    // Only root can set the child's groups and user below.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t user = 54321;
    constexpr gid_t ownGroup = 54321;
    constexpr gid_t fileGroup = 54322;
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    writeBytes(file, "[basic]\nport=1\n");
    // The file belongs to root and to fileGroup and is group-writable; the folder is opened to
    // everyone so the other user can create the new file in it.
    ASSERT_EQ(::chown(file.c_str(), 0, fileGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const int status = exitStatusOf([&] {
        const gid_t groups[] = {fileGroup};
        // setgroups has to come before setuid, since afterwards the child has no right to change
        // its groups; status 2 marks a failed setup rather than a failed save.
        if (::setgroups(1, groups) != 0 || ::setgid(ownGroup) != 0 || ::setuid(user) != 0)
            ::_exit(2);
        IniConfigBackend backend(file);
        backend.setValue("basic/port", "2");
        backend.flush();
        ::_exit(0);
    });
    ASSERT_EQ(status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The replacing file is new, so it belongs to the saving user instead of root, while its group
    // and mode are kept.
    EXPECT_EQ(st.st_uid, user);
    EXPECT_EQ(st.st_gid, fileGroup);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(reloaded(file), (IniSections{{"basic", {{"port", "2"}}}}));
}

TEST(IniConfigBackend, saveWritesThroughASymbolicLink)
{
    ScratchDir dir;
    writeBytes(dir / "real.ini", "");
    boost::filesystem::create_symlink("real.ini", dir / "server.ini");
    IniConfigBackend backend(dir / "server.ini");
    backend.setValue("a/b", "1");
    backend.flush();
    // The save replaces the link's target, real.ini, and server.ini remains a link.
    EXPECT_TRUE(boost::filesystem::is_symlink(dir / "server.ini"));
    EXPECT_EQ(reloaded(dir / "real.ini"), (IniSections{{"a", {{"b", "1"}}}}));
}

// A save that fails says so, and leaves the old file and the change in memory, so a later
// flush still writes it.
TEST(IniConfigBackend, failedSaveKeepsTheOldFileAndTheChange)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    // A folder at the file's path makes the save fail with is_a_directory.
    boost::filesystem::create_directory(file);
    writeBytes(dir / "server.ini/inside", "old");
    IniConfigBackend backend(file);
    backend.setValue("a/b", "1");
    try {
        backend.flush();
        ADD_FAILURE() << "a save into a folder did not fail";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::is_a_directory);
        EXPECT_EQ(std::string(e.what()).rfind("cannot save " + file + ": ", 0), 0u) << e.what();
    }
    // The folder's content and the scratch folder are as before: no temporary file remains.
    EXPECT_EQ(readBytes(dir / "server.ini/inside"), "old");
    EXPECT_THAT(folderEntries(dir.path()), ElementsAre("server.ini"));

    // Once the folder is gone, a flush of the same back end writes the change, which stayed
    // pending.
    boost::filesystem::remove_all(file);
    backend.flush();
    EXPECT_EQ(reloaded(file), (IniSections{{"a", {{"b", "1"}}}}));
}

TEST(IniConfigBackend, failedSaveInARemovedFolderIsRetried)
{
    ScratchDir dir;
    const std::string folder = dir / "kvel3";
    boost::filesystem::create_directory(folder);
    const std::string file = folder + "/server.ini";
    IniConfigBackend backend(file);
    backend.setValue("a/b", "1");
    boost::filesystem::remove(folder);
    // The save does not create the missing folder; it fails and the change stays pending until the
    // folder is back.
    EXPECT_THROW(backend.flush(), std::system_error);
    EXPECT_FALSE(boost::filesystem::exists(folder));

    boost::filesystem::create_directory(folder);
    backend.flush();
    EXPECT_EQ(reloaded(file), (IniSections{{"a", {{"b", "1"}}}}));
}

// A write that fails half-way (here the file-size limit, as a full disk would) must not
// leave a truncated file behind.
TEST(IniConfigBackend, failedWriteLeavesTheOldFileIntact)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    const std::string old = "; old\n[basic]\nport=8080\n";
    writeBytes(file, old);

    const int status = exitStatusOf([&] {
        // With SIGXFSZ ignored, going past the limit makes the write fail with file_too_large
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A soft limit of 64 bytes is above the old file's 24 bytes, but the 200-byte value makes
        // the new content exceed it.
        const rlimit limit{64, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        IniConfigBackend backend(file);
        backend.setValue("basic/base_path", std::string(200, 'x'));
        bool failed = false;
        try {
            backend.flush();
        } catch (const std::system_error& e) {
            failed = e.code() == std::errc::file_too_large;
        }
        // kept needs the right error, the old bytes unchanged, and only server.ini in the folder,
        // proving that the temporary file was removed.
        const bool kept = failed && readBytes(file) == old && folderEntries(dir.path()).size() == 1;
        // Once the disk has room again, the change is still there to be written.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        // If this retry throws, the uncaught exception ends the child abnormally, so status 0
        // needs both the kept old file and a successful retry.
        backend.flush();
        ::_exit(kept ? 0 : 1);
    });
    EXPECT_EQ(status, 0);
    // The retry wrote both keys, base_path first in byte order.
    EXPECT_EQ(reloaded(file), (IniSections{{"basic", {{"base_path", std::string(200, 'x')}, {"port", "8080"}}}}));
}

// Temporary files of saves that a kill broke off are removed before the first save: those of
// processes that have ended and those of this one. A save still running in another process
// keeps its own, and files of other names stay.
TEST(IniConfigBackend, staleTemporariesOfBrokenOffSavesAreRemoved)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    writeBytes(file, "[a]\nb=1\n");
    // A child that exits at once yields a process id that is known to have ended.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // Temporary files are named "." plus the file's name, ".tmp", the saving process's id, '-' and
    // a number; this one belongs to the ended child.
    const std::string ended = ".server.ini.tmp" + std::to_string(child) + "-0";
    // This process runs no save, so its own temporary file counts as stale too.
    const std::string own = ".server.ini.tmp" + std::to_string(::getpid()) + "-3";
    // Kept: the running parent's file, a name without the "-number" part, a non-numeric id, a
    // temporary file of another target, and the target itself.
    const std::vector<std::string> others = {".server.ini.tmp" + std::to_string(::getppid()) + "-1",
                                             ".server.ini.tmp" + std::to_string(child), ".server.ini.tmpx-1",
                                             ".other.ini.tmp" + std::to_string(child) + "-0", "server.ini"};
    for (const std::string& name : others)
        writeBytes(dir / name, "x");
    writeBytes(dir / ended, "x");
    writeBytes(dir / own, "x");

    // removeStaleTemporaries returns the paths it removed.
    EXPECT_THAT(movra::config::removeStaleTemporaries(file), testing::UnorderedElementsAre(dir / ended, dir / own));
    std::vector<std::string> kept = others;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folderEntries(dir.path()), kept);
}

// The process-wide configuration lives in a static and is flushed when the process ends.
TEST(IniConfigBackend, processWideStoreIsWrittenBackAtExitOnlyWhenChanged)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    const std::string handWritten = "; kept as written\n[basic]\nport=8080\n";
    // Runs once without and once with a change, rewriting the hand-written file before each run.
    for (const bool change : {false, true}) {
        writeBytes(file, handWritten);
        const int status = exitStatusOf([&] {
            // The static holds the back end until the atexit handler flushes and releases it;
            // std::exit, unlike _exit, runs that handler.
            static boost::shared_ptr<movra::config::ConfigBackend> config = makeConfigBackend("ini", file);
            std::atexit([] {
                config->flush();
                config.reset();
            });
            if (change)
                config->setValue("basic/port", "8081");
            else
                Setting(config, "basic/port").get(0);
            std::exit(0);
        });
        ASSERT_EQ(status, 0);
        if (change)
            EXPECT_EQ(reloaded(file), (IniSections{{"basic", {{"port", "8081"}}}}));
        else
            EXPECT_EQ(readBytes(file), handWritten);
    }
}

TEST(MakeConfigBackend, choosesTheBackEndByTypeWord)
{
    ScratchDir dir;
    writeBytes(dir / "server.ini", "[basic]\nport=8081\n");
    // The file may be named by a string or by a filesystem path.
    EXPECT_EQ(makeConfigBackend("ini", dir / "server.ini")->getValue("basic/port"), "8081");
    EXPECT_EQ(makeConfigBackend("ini", dir.path() / "server.ini")->getValue("basic/port"), "8081");
    // "reg" takes a registry path and gives a back end.
    EXPECT_TRUE(makeConfigBackend("reg", std::string("HKLM\\SOFTWARE")));
    // The type word must be exactly "ini" or "reg"; other case or a trailing space gives a null
    // pointer.
    for (const char* type : {"", "INI", "xml", "registry", "ini "})
        EXPECT_FALSE(makeConfigBackend(type, dir / "server.ini")) << type;
}

TEST(Setting, readsWithADefaultAndCreatesNothing)
{
    ScratchDir dir;
    const std::string file = dir / "server.ini";
    // "80 80" is not a number, and " spaced " has spaces that must survive.
    writeBytes(file, "[basic]\nport=8081\nbad=80 80\nname= spaced \n");
    auto config = makeConfigBackend("ini", file);
    // get converts the stored text to the default's type; a missing key gives the default.
    EXPECT_EQ(Setting(config, "basic/port").get(8080), 8081);
    EXPECT_EQ(Setting(config, "basic/missing").get(8080), 8080);
    EXPECT_EQ(Setting(config, "basic/name").get("none"), " spaced ");
    EXPECT_EQ(Setting(config, "basic/ssl_pem_file").get(std::string()), "");
    // Text that does not convert throws instead of falling back to the default.
    EXPECT_THROW(Setting(config, "basic/bad").get(8080), boost::bad_lexical_cast);
    // Unlike getValue, a Setting read does not create the missing key, so flush leaves the file
    // byte for byte.
    EXPECT_FALSE(config->hasValue("basic/missing"));
    config->flush();
    EXPECT_EQ(readBytes(file), "[basic]\nport=8081\nbad=80 80\nname= spaced \n");
}

} // namespace
