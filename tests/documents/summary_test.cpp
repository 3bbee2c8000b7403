/*
 * Tests Summary: setters fill it, save writes summary.xml into a folder, write puts the same
 * element on an XML stream, and load reads interval, samples and serial back as text. Loading
 * gives "?" for every field when the file is missing, cut short, or has anything but a summary
 * element first. A complete element with missing attributes gives empty text for them.
 */
#include "documents_support.h"

#include "documents/Summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The three fields joined with "|", so that one comparison shows them all.
std::string fieldsOf(const Summary& summary)
{
    return summary.interval + "|" + summary.samples + "|" + summary.serial;
}

std::string loadedFrom(const boost::filesystem::path& folder)
{
    Summary loaded;
    // Seeded with a value load never produces, so any field load left untouched would show up.
    loaded.serial = "stale";
    loaded.load(folder);
    return fieldsOf(loaded);
}

TEST(Summary, SavesTheDocumentByteForByteAndReadsItBack)
{
    ScratchDir dir;
    Summary summary;
    summary.setInterval(1000);
    summary.setSamples(60);
    summary.setSerial("123456");
    summary.save(dir.path());
    // The bytes must equal recorded::summary exactly, the document the listing test expects for a
    // finished recording.
    EXPECT_EQ(readBytes(dir / "summary.xml"), recorded::summary);
    EXPECT_EQ(loadedFrom(dir.path()), "1000|60|123456");
}

TEST(Summary, LeavesAnEmptySerialOutAndWritesNegativeNumbers)
{
    ScratchDir dir;
    Summary summary;
    summary.setInterval(-5);
    summary.setSamples(0);
    summary.save(dir.path());
    // No serial was set, so its attribute is left out rather than written empty.
    EXPECT_EQ(readBytes(dir / "summary.xml"), "<?xml version=\"1.0\"?>\n<summary interval=\"-5\" samples=\"0\"/>\n");
    EXPECT_EQ(compactOutput([&](movra::xml::oxmlbasestream& out) { summary.write(out); }),
              "<summary interval=\"-5\" samples=\"0\"/>");
    // The document is complete, so the missing serial reads back as empty text, not as "?".
    EXPECT_EQ(loadedFrom(dir.path()), "-5|0|");
}

TEST(Summary, SaveIntoAMissingFolderReportsNothing)
{
    ScratchDir dir;
    Summary summary;
    summary.setInterval(1);
    // save neither throws nor creates the folder when it is absent.
    EXPECT_NO_THROW(summary.save(dir.path() / "gone"));
    EXPECT_FALSE(boost::filesystem::exists(dir.path() / "gone"));
}

TEST(Summary, AnythingButACompleteSummaryReadsAsQuestionMarks)
{
    const std::vector<std::string> broken = {
        "",
        "not xml",
        "<?xml version=\"1.0\"?>",
        "<?xml version=\"1.0\"?>\n<measurement interval=\"1\"/>\n",
        "<?xml version=\"1.0\"?>\n<!-- first --><summary interval=\"1\"/>\n",
        // Cut short while the recorder writes it.
        "<?xml version=\"1.0\"?>\n<summary interval=\"1000\" samples=\"6",
        "<?xml version=\"1.0\"?>\n<summary interval=\"1000\" samples=\"60\" serial=\"123456\"",
    };
    for (const std::string& content : broken) {
        ScratchDir dir;
        writeBytes(dir / "summary.xml", content);
        EXPECT_EQ(loadedFrom(dir.path()), "?|?|?") << content;
    }

    // A folder with no summary.xml reads the same as a broken one.
    ScratchDir empty;
    EXPECT_EQ(loadedFrom(empty.path()), "?|?|?");
}

TEST(Summary, MissingAttributesReadAsEmptyText)
{
    ScratchDir dir;
    // The extra attribute is ignored, and the padded samples value keeps its blanks.
    writeBytes(dir / "summary.xml", "<?xml version=\"1.0\"?><summary samples=\" 7 \" extra=\"x\"></summary>");
    // Values are taken as they stand, as every file of a recording is read.
    EXPECT_EQ(loadedFrom(dir.path()), "| 7 |");
}

} // namespace
