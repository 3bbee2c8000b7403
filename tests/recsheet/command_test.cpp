/*
 * Drives the converter's import command through ImportFixture's test converter, whose log,
 * progress and questions record everything the command reports. Each test writes a document into
 * the fixture's directory and imports it, then reads the status line, the log lines, the progress
 * caption and model, and the rows and data points left in the session. showError is checked twice:
 * an interactive converter sends it to the status and the log, while a command-line one
 * (TestConverter(true)) sends it to the questions' told list.
 */
#include "import_support.h"
#include "zdat_writer.h"

#include "recsheet/core/Texts.h"

#include <gtest/gtest.h>

namespace {

// Every run writes the same file name, so a later run replaces the document of an earlier one.
struct ImportCommand : ImportFixture, testing::Test {
    void run(const std::string& document)
    {
        const std::string file = dir / "doc.zdat";
        writeBytes(file, document);
        t.converter.importCommand(file);
    }
};

TEST_F(ImportCommand, ReportsRowsAndValuedColumns)
{
    // A leftover line shows the import clears the log first: afterwards only its two own lines
    // remain.
    t.log.lines = {"from before"};
    run(tenRowsOfThree());
    EXPECT_EQ(t.log.status, "Successfully imported 10 rows with 3 values.");
    EXPECT_EQ(t.log.lines.size(), 2u) << "the log starts afresh";
    EXPECT_EQ(t.progress.caption, "Import");
    EXPECT_EQ(t.progress.model().task, "Importing measurement data...");
    EXPECT_EQ(t.progress.model().stepCount, 1);
    EXPECT_FALSE(t.progress.shown);
}

TEST_F(ImportCommand, FailuresAreReportedAndTheRowsReadStay)
{
    struct Case {
        std::string document;
        std::string status;
        std::string logged; // the last log line
    };
    // Only an error text of the import's own reaches the status, prefixed with "Error: ". Every
    // other failure gets the short status and keeps its full reason in the log.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><other/>", "Error: xml syntax error: MeasurementSession tag expected",
         "Error: xml syntax error: MeasurementSession tag expected"},
        // Errors that are no text of the import's own: the reason in the log, a short status.
        {"not xml", "Error during import",
         "Error during import: XML parse error: not an xml document" + texts::brokenAt(0)},
        {"<?xml version=\"1.0\"?><zdat><samples><row>1 & 2</row></samples></zdat>", "Error during import",
         "Error during import: XML parse error: malformed entity reference" + texts::brokenAt(43)},
        {"<?xml version=\"1.0\"?><zdat><structure><data name=\"x\" type=\"0x51\"/></structure></zdat>",
         "Error during import", "Error during import: bad lexical cast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        ImportCommand::run(c.document);
        EXPECT_EQ(t.log.status, c.status);
        // Only the start of the last log line is compared, so more text may follow the expected
        // one.
        EXPECT_EQ(t.log.lines.back().substr(0, c.logged.size()), c.logged);
        EXPECT_FALSE(t.progress.shown);
    }
}

TEST_F(ImportCommand, AbortShowsTheBareTextAndKeepsTheRows)
{
    ZdatWriter w;
    w.samples({":a"});
    for (int r = 0; r < 300; ++r)
        w.row(ZdatWriter::dtime(r), "1");
    // Rows read before the aborting checkpoint stay in the session: 102 of the 300 written.
    t.progress.abortAtCheckpoint = 2; // the first checkpoint of the rows
    run(w.end().document());
    EXPECT_EQ(t.log.status, "aborted by user");
    EXPECT_EQ(t.log.lines.back(), "aborted by user");
    EXPECT_EQ(session().rows.size(), 102u);
}

TEST_F(ImportCommand, ASecondImportStartsFromNothing)
{
    run(tenRowsOfThree());
    // "nothing" is not XML, so this import fails. The empty session afterwards shows each import
    // clears the rows and data points of the one before, even when it then fails.
    run("nothing");
    EXPECT_TRUE(session().rows.empty());
    EXPECT_TRUE(session().dpList.empty());
}

TEST(ShowError, InteractiveGoesToStatusAndLog)
{
    TestConverter t;
    t.converter.showError(errUnsupportedFileExtension);
    EXPECT_EQ(t.log.status, "Error: unsupported file extension");
    EXPECT_EQ(t.log.lines, std::vector<std::string>{"Error: unsupported file extension"});
    t.converter.showError(errAbortedByUser);
    EXPECT_EQ(t.log.status, "aborted by user");
    EXPECT_EQ(t.log.lines.back(), "aborted by user");
    // An interactive converter asks and tells nothing through the questions.
    EXPECT_TRUE(t.questions.told.empty());
}

TEST(ShowError, CommandLineShowsAMessageBoxAndNothingForAbort)
{
    // The true argument makes a command-line converter.
    TestConverter t(true);
    t.converter.showError(errUnsupportedFileExtension);
    t.converter.showError(errAbortedByUser);
    // Each told message is recorded as caption|text. The abort produces no message at all, and
    // neither error reaches the log or the status.
    EXPECT_EQ(t.questions.told, std::vector<std::string>{"Error during conversion|unsupported file extension"});
    EXPECT_TRUE(t.log.lines.empty());
    EXPECT_TRUE(t.log.status.empty());
}

} // namespace
