/*
 * Checks that findMeasurementFolder accepts a name only when it names an existing folder directly
 * inside the log folder, and that it then returns base joined with that name. Empty and dot names,
 * paths, links leading out, files and absent names all come back empty. It also checks that
 * isPlainFolderName rejects either kind of separator and a NUL byte.
 */
#include "documents_support.h"

#include "documents/MeasurementFolderName.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>

namespace {

TEST(MeasurementFolderName, OnlyAFolderDirectlyInsideTheLogFolderIsFound)
{
    ScratchDir root;
    const boost::filesystem::path base = root.path() / "logfiles";
    boost::filesystem::create_directory(base);
    boost::filesystem::create_directory(base / "20240305T103012");
    boost::filesystem::create_directory(base / "with blank");
    boost::filesystem::create_directory(root.path() / "outside");
    // The link sits inside the log folder under a plain name but points outside it, so a name that
    // passes on its own must still be refused.
    boost::filesystem::create_directory_symlink(root.path() / "outside", base / "20240306T000000");
    writeBytes((base / "notes.txt").string(), "x");

    struct Case {
        std::string name;
        bool found;
    };
    // The 18-character string keeps the bytes after its NUL, so a lookup that stopped at the NUL
    // would wrongly find the folder.
    const Case cases[] = {
        {"20240305T103012", true},
        {"with blank", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../outside", false},
        {"../logfiles/20240305T103012", false},
        {"20240305T103012/", false},
        {"/20240305T103012", false},
        {(root.path() / "outside").string(), false},
        {"..\\outside", false},
        {"20240305T103012\\..", false},
        {std::string("20240305T103012\0/x", 18), false},
        {"20240305T103012.zdat", false}, // the extension is the caller's to remove
        {"20240306T000000", false},      // a link that leads out
        {"notes.txt", false},            // not a folder
        {"20240307T000000", false},      // not there
    };
    for (const Case& c : cases) {
        const auto folder = findMeasurementFolder(base, c.name);
        // The name is printed in quotes so that an empty or blank-holding name is visible in a
        // failure.
        EXPECT_EQ(folder.has_value(), c.found) << '"' << c.name << '"';
        if (folder) {
            // A found folder must equal base / name exactly, not some resolved form of it.
            EXPECT_EQ(*folder, base / c.name);
        }
    }
}

TEST(MeasurementFolderName, PlainNamesHoldNoSeparatorOrSpecialName)
{
    EXPECT_TRUE(isPlainFolderName("20240305T103012"));
    // Three dots is not a special name and counts as plain.
    EXPECT_TRUE(isPlainFolderName("..."));
    EXPECT_FALSE(isPlainFolderName("a/b"));
    EXPECT_FALSE(isPlainFolderName("a\\b"));
    EXPECT_FALSE(isPlainFolderName(std::string(1, '\0')));
}

} // namespace
