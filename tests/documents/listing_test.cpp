/*
 * Tests writeLogFiles, which writes a directory element holding one logfiles element per
 * measurement folder, and folderSize, whose total matches the size attribute of that element. Each
 * listed folder carries the measurement element from its measurement.xml and a summary element.
 * The summary has question marks where summary.xml is missing. Plain files, folders without
 * measurement.xml and links are left out, and folders appear in name order.
 */
#include "documents_support.h"

#include "documents/FolderSize.h"
#include "documents/LogFileListing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

std::string listing(const boost::filesystem::path& base)
{
    return compactOutput([&](movra::xml::oxmlbasestream& out) { writeLogFiles(out, base); });
}

std::string measurementAt(const std::string& localtime)
{
    // The localtime attribute marks each folder's document, so the test can tell which measurement
    // the listing put where.
    return "<?xml version=\"1.0\"?>\n<measurement time=\"x\" localtime=\"" + localtime +
           "\" interval=\"1000\" samples=\"60\"/>\n";
}

TEST(LogFileListing, ListsMeasurementFoldersInNameOrderWithTheirSizes)
{
    ScratchDir base;
    // Made in reverse name order, so the expected order cannot come from the order of creation.
    const boost::filesystem::path later = base.path() / "20240305T103012";
    const boost::filesystem::path earlier = base.path() / "20240304T090000";
    boost::filesystem::create_directory(later);
    boost::filesystem::create_directory(earlier);
    writeBytes((later / "measurement.xml").string(), measurementAt("L"));
    writeBytes((later / "0.log").string(), recorded::logHeader + "</samples>");
    writeBytes((later / "summary.xml").string(), recorded::summary);
    // Still recording: no summary yet.
    writeBytes((earlier / "measurement.xml").string(), measurementAt("E"));
    // Only this file's length, 1000, counts toward the folder's size.
    writeBytes((earlier / "0.log").string(), std::string(1000, ' '));
    // Passed over: a file, a folder without measurement.xml, a link out of the log folder.
    writeBytes(base / "notes.txt", "x");
    // Has no measurement.xml, so it is passed over.
    boost::filesystem::create_directory(base.path() / "20240301T000000");
    boost::filesystem::create_directory_symlink(later, base.path() / "20240306T000000");

    // Each size is the sum of its folder's file lengths; the 10 is the length of the "</samples>"
    // that closes the log file.
    const std::uint64_t laterSize =
        measurementAt("L").size() + recorded::logHeader.size() + 10 + recorded::summary.size();
    const std::uint64_t earlierSize = measurementAt("E").size() + 1000;
    EXPECT_EQ(folderSize(later), laterSize);
    // 20240304T090000 comes first by name, and its summary shows question marks because that
    // folder has no summary.xml.
    EXPECT_EQ(listing(base.path()), "<directory>"
                                    "<logfiles name=\"20240304T090000\" size=\"" +
                                        std::to_string(earlierSize) +
                                        "\">"
                                        "<measurement time=\"x\" localtime=\"E\" interval=\"1000\" samples=\"60\"/>"
                                        "<summary interval=\"?\" samples=\"?\" serial=\"?\"/></logfiles>"
                                        "<logfiles name=\"20240305T103012\" size=\"" +
                                        std::to_string(laterSize) +
                                        "\">"
                                        "<measurement time=\"x\" localtime=\"L\" interval=\"1000\" samples=\"60\"/>"
                                        "<summary interval=\"1000\" samples=\"60\" serial=\"123456\"/></logfiles>"
                                        "</directory>");
}

TEST(LogFileListing, EmptyBaseGivesAnEmptyDirectoryAndAMissingOneFails)
{
    ScratchDir base;
    // An empty base still yields a directory element, written self-closed.
    EXPECT_EQ(listing(base.path()), "<directory/>");

    std::ostringstream text;
    // A direct stream into text keeps what was written before the throw, so the test can see the
    // start tag written and left open when the missing folder fails.
    movra::xml::oxmlstream out(text, true);
    EXPECT_THROW(writeLogFiles(out, base.path() / "missing"), boost::filesystem::filesystem_error);
    EXPECT_EQ(text.str(), "<directory");
}

TEST(FolderSize, SubfoldersAddNothingAndAreNamedOnStandardOutput)
{
    ScratchDir dir;
    writeBytes(dir / "a", "12345");
    boost::filesystem::create_directory(dir.path() / "inner");
    writeBytes((dir.path() / "inner" / "b").string(), "123");
    testing::internal::CaptureStdout();
    // The file in the subfolder is not counted: only the 5 bytes of "a" make the total.
    EXPECT_EQ(folderSize(dir.path()), 5u);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::StartsWith("inner "));
}

TEST(FolderSize, CountsBeyondFourGigabytes)
{
    ScratchDir dir;
    // 5ull << 30 is 5 GiB, past what 32 bits hold, so a total kept in 32 bits would come out
    // wrong.
    const std::uint64_t big = 5ull << 30; // sparse: takes no room on disk
    writeBytes(dir / "0.log", "");
    boost::filesystem::resize_file(dir.path() / "0.log", big);
    writeBytes(dir / "measurement.xml", "12");
    // The sum is 5 GiB plus the 2 bytes of measurement.xml.
    EXPECT_EQ(folderSize(dir.path()), big + 2);
}

} // namespace
