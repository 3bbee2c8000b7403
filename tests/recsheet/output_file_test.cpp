#include "export_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

bool isLink(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Sets the process's umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }

private:
    mode_t old;
};

// A replaced output keeps the mode of the file it replaces; a new one takes the umask's. A
// symbolic link at the target stays a link, and the file it leads to is written, in its own
// folder, wherever that is.
TEST(OutputFile, KeepsTheModeOfTheFileItReplacesAndWritesThroughLinks)
{
    struct Case {
        const char* name;
        const char* existing; // the file at "other/file.csv" before the export, mode 0640; null: none
        const char* link;     // the link at "out.csv" and where it leads; null: no link
        mode_t mode;          // of the file at "out.csv" before; 0: none
        const char* written;  // the file that gets the table
        mode_t writtenMode;
    };
    const Case cases[] = {
        {"a new file", nullptr, nullptr, 0, "out.csv", 0640},
        {"an existing file of mode 0600", nullptr, nullptr, 0600, "out.csv", 0600},
        {"an existing file of mode 0640", nullptr, nullptr, 0640, "out.csv", 0640},
        {"an existing file of mode 0604", nullptr, nullptr, 0604, "out.csv", 0604},
        {"a link to a file beside it", "old", "other/file.csv", 0, "other/file.csv", 0640},
        {"a link to a file in another folder", "old", "", 0, "other/file.csv", 0640},
        {"a link to a link to a file", "old", "hop.csv", 0, "other/file.csv", 0640},
        {"a dangling link", nullptr, "other/file.csv", 0, "other/file.csv", 0640},
    };
    const ScopedUmask mask(027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        f.import(tenRowsOfThree());
        const std::string other = f.dir / "other";
        boost::filesystem::create_directory(other);
        if (c.existing != nullptr) {
            writeBytes(other + "/file.csv", c.existing);
            ::chmod((other + "/file.csv").c_str(), 0640);
        }
        const std::string out = f.dir / "out.csv";
        if (c.mode != 0) {
            writeBytes(out, "old");
            ::chmod(out.c_str(), c.mode);
        }
        if (c.link != nullptr) {
            // "" links by the absolute path into the other folder; "hop.csv" is a link itself.
            std::string to = *c.link == '\0' ? other + "/file.csv" : c.link;
            if (to == "hop.csv") {
                ASSERT_EQ(::symlink("other/file.csv", (f.dir / "hop.csv").c_str()), 0);
            }
            ASSERT_EQ(::symlink(to.c_str(), out.c_str()), 0);
        }
        const auto before = f.filesInDir();

        f.exportTo("out.csv");
        const std::string written = f.dir / c.written;
        EXPECT_EQ(ExportFixture::bytesOf(written).substr(0, 8), "Time,:a,");
        EXPECT_EQ(modeOf(written), c.writtenMode);
        EXPECT_EQ(isLink(out), c.link != nullptr) << "a link stays a link";
        std::vector<std::string> expected = before;
        if (std::find(expected.begin(), expected.end(), "out.csv") == expected.end())
            expected.push_back("out.csv");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(f.filesInDir(), expected) << "no temporary file left";
        EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(other), boost::filesystem::directory_iterator()),
                  c.existing != nullptr || c.link != nullptr ? 1 : 0)
            << "no temporary file left in the other folder";
    }
}

// The reason the system gives for a path, found by making a file there as the output does.
std::string reasonFor(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return "the path takes a file";
    }
    return std::strerror(errno);
}

// An output that cannot be made names the file as the user gave it and the system's reason,
// for both types.
TEST(OutputFile, AnOutputThatCannotBeMadeSaysWhichAndWhy)
{
    ExportFixture f;
    f.import(tenRowsOfThree());
    writeBytes(f.dir / "plain", "a file");
    for (const char* loop : {"loop.csv", "loop.xls"})
        ASSERT_EQ(::symlink(loop, (f.dir / loop).c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"a missing folder", f.dir / "missing/out", "No such file or directory"},
        {"a folder that is a file", f.dir / "plain/out", "Not a directory"},
        // sysfs takes no new files from anyone, root included.
        {"a folder that takes no new files", "/sys/out", reasonFor("/sys/out.csv")},
        {"a link that leads to itself", f.dir / "loop", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        for (const char* extension : {".csv", ".xls"}) {
            const std::string path = c.path + extension;
            SCOPED_TRACE(path);
            EXPECT_EQ(f.exportError(path), "unable to open output file " + path + ": " + c.reason);
        }
    }
    EXPECT_NE(reasonFor("/sys/out.csv"), "the path takes a file");
}

} // namespace
