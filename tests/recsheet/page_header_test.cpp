// The page header names the output file: a path too long for a header's 255 characters is
// shortened as the desktop shortens paths, the file's name kept whole where it fits.
#include "export_support.h"

#include "recsheet/core/PageHeader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

const std::string ellipsis = "\xE2\x80\xA6";
const std::string sheet = " [Samples 1]";    // leaves 243 characters for the path
const std::string umlaut = "\xC3\xA4";       // one character of two bytes
const std::string clef = "\xF0\x9D\x84\x9E"; // one character beyond 16 bits: two in a header

std::string times(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

TEST(PageHeader, APathTooLongForTheHeaderKeepsItsFileNameBehindAnEllipsis)
{
    struct Case {
        const char* what;
        std::string path;
        std::string header; // without the sheet's name
    };
    const std::string folders = "/" + std::string(233, 'd'); // what is kept of the folders before "/out.xls"
    const std::string longName = "/" + std::string(150, 'a') + std::string(150, 'z') + ".xls";
    const Case cases[] = {
        {"a short path", "/home/user/trip.xls", "/home/user/trip.xls"},
        {"a path at the limit", "/" + std::string(234, 'd') + "/out.xls", "/" + std::string(234, 'd') + "/out.xls"},
        {"one character beyond it", "/" + std::string(235, 'd') + "/out.xls", folders + ellipsis + "/out.xls"},
        {"far beyond it", "/" + std::string(1000, 'd') + "/out.xls", folders + ellipsis + "/out.xls"},
        {"a name too long by itself", "/tmp" + longName,
         ellipsis + "/" + std::string(119, 'a') + ellipsis + std::string(117, 'z') + ".xls"},
        {"a name too long in no folder", longName,
         "/" + std::string(120, 'a') + ellipsis + std::string(117, 'z') + ".xls"},
        {"two-byte characters count once", "/" + times(umlaut, 234) + "/out.xls",
         "/" + times(umlaut, 234) + "/out.xls"},
        {"and are never cut in two", "/" + times(umlaut, 300) + "/out.xls",
         "/" + times(umlaut, 233) + ellipsis + "/out.xls"},
        {"four-byte characters count twice", "/" + times(clef, 117) + "/out.xls", "/" + times(clef, 117) + "/out.xls"},
        {"and are never cut in two", "/" + times(clef, 118) + "/out.xls",
         "/" + times(clef, 116) + ellipsis + "/out.xls"},
        {"an & counts as the && that shows it", "/" + std::string(117, '&') + "/out.xls",
         "/" + std::string(234, '&') + "/out.xls"},
        {"and is never cut from its pair", "/" + std::string(118, '&') + "/out.xls",
         "/" + std::string(232, '&') + ellipsis + "/out.xls"},
        {"a name with an &", "/" + std::string(300, 'd') + "/a&b.xls", folders.substr(0, 233) + ellipsis + "/a&&b.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pageHeader(c.path, "Samples 1"), c.header + sheet);
    }
}

// The workbook of an output path far beyond a header's length, read back by another reader.
TEST(PageHeader, AWorkbookOfALongPathIsWritten)
{
    ExportFixture f;
    f.import(rowsOfOneFloat(1));
    std::string folder = f.dir.path().string();
    while (folder.size() < 300)
        folder += "/" + std::string(100, 'd');
    boost::filesystem::create_directories(folder);
    const std::string file = folder + "/trip & more.xls";
    EXPECT_EQ(f.exportError(file), "");
    ScratchDir out;
    const std::string workbook = readers::asGnumericXml(file, out.path().string());
    EXPECT_THAT(workbook, HasSubstr(ellipsis + "/trip &amp; more.xls [Configuration]"));
    EXPECT_THAT(workbook, HasSubstr(ellipsis + "/trip &amp; more.xls [Samples 1]"));
}

} // namespace
