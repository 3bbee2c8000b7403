/*
 * Runs whole conversions through ExportFixture's test converter. Inputs are written into the
 * fixture's directory, and convertFiles imports them in order into one session and exports that
 * session to the output. The checks read the status, the failure text, the progress model, the
 * questions asked and the files left behind. The session keeps its rows across calls, so every
 * test that converts more than once resets dpSession in between. The command-line entry
 * commandLineConvert with its dialog callback and exit codes, proposedOutputName and statusOfRun
 * are checked too.
 */
#include "export_support.h"

#include "recsheet/core/CommandLine.h"
#include "recsheet/core/ExitStatus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

struct Conversion : ExportFixture, testing::Test {
    // Returns the path as a string so it can go straight into an input list.
    std::string file(const std::string& name, const std::string& document)
    {
        const std::string path = dir / name;
        writeBytes(path, document);
        return path;
    }
    // A document that fails with an error text after its first three rows.
    std::string brokenAfterThreeRows()
    {
        ZdatWriter w;
        w.samples({":a"});
        for (int r = 0; r < 3; ++r)
            w.row(ZdatWriter::dtime(100 + r), "9");
        // The extra element among the samples makes the import fail with "Unexpected node in Row
        // tag", after the three rows, timed 100 to 102, are already in the session.
        return w.raw("<extra/>").end().document();
    }
};

TEST_F(Conversion, TwoFilesIntoOneWorkbook)
{
    const std::string a = file("a.zdat", tenRowsOfThree());
    const std::string b = file("b.zdat", rowsOfOneFloat(5));
    const std::string out = dir / "out.xls";
    // Ten rows plus five give 15 rows, and the values are 3 + 1 = 4 columns.
    EXPECT_TRUE(t.converter.convertFiles({a, b}, out));
    EXPECT_EQ(t.log.status, "Successfully converted 15 rows with 4 values.");
    EXPECT_EQ(t.progress.caption, "Convert");
    EXPECT_EQ(t.progress.model().task, "Finished.");
    EXPECT_EQ(t.progress.model().overallPosition, 1000);
    // The finished progress is held with a pause of 1200 and is then no longer shown.
    EXPECT_EQ(t.progress.paused, 1200);
    EXPECT_FALSE(t.progress.shown);
    const readers::Book book = readers::readWithXlrd(out);
    // The sheet at index 1 holds 3 rows beyond the 15 data rows.
    EXPECT_EQ(book.sheetSize.at(1).first, 3 + 15);
}

TEST_F(Conversion, StepsOfTheOverallBar)
{
    // Two imports, building, writing: four steps; a CSV output never enters the fourth.
    struct StepLog : RecordingProgress {
        // The step is recorded after the base class has handled it, so each entry shows the step,
        // count and position that this step set.
        void nextStep(const std::string& text) override
        {
            RecordingProgress::nextStep(text);
            // With four steps each one moves the overall bar by 1000 / 4 = 250: step 1 at 250,
            // step 2 at 500, step 3 at 750.
            steps.push_back(text + "@" + std::to_string(model().step) + "/" + std::to_string(model().stepCount) + "=" +
                            std::to_string(model().overallPosition));
        }
        std::vector<std::string> steps;
    };
    StepLog progress;
    Converter converter(t.log, progress, t.questions, false);
    const std::string a = file("a.zdat", tenRowsOfThree());
    const std::string b = file("b.zdat", tenRowsOfThree());
    EXPECT_TRUE(converter.convertFiles({a, b}, dir / "out.xls"));
    EXPECT_THAT(progress.steps, ElementsAre("Importing measurement data...@1/4=250", "Building table...@2/4=500",
                                            "Writing file...@3/4=750"));
    progress.steps.clear();
    // Without this reset the second conversion would add its rows to those of the first.
    converter.dpSession = DpSession();
    EXPECT_TRUE(converter.convertFiles({a, b}, dir / "out.csv"));
    // The count stays 4 for a CSV output. Only the writing step is never announced.
    EXPECT_THAT(progress.steps, ElementsAre("Importing measurement data...@1/4=250", "Building table...@2/4=500"));
}

TEST_F(Conversion, AFailedImportAsksWhetherToGoOn)
{
    const std::string a = file("a.zdat", tenRowsOfThree());
    const std::string broken = file("broken.zdat", brokenAfterThreeRows());
    const std::string out = dir / "out.csv";

    // Answering Yes carries on past the failed input.
    t.questions.answer = true;
    EXPECT_TRUE(t.converter.convertFiles({a, broken}, out));
    EXPECT_THAT(t.questions.asked, ElementsAre("Error during conversion|xml syntax error: Unexpected node in Row tag\n"
                                               "Do you want to proceed the import?"));
    const std::string csv = bytesOf(out);
    // One header line, the 10 rows of a.zdat and the 3 rows the broken file gave before failing.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 10 + 3) << "the rows before the failure stay";

    // Removing the output and resetting the session lets the later existence check show that the
    // No run wrote nothing.
    std::remove(out.c_str());
    t.converter.dpSession = DpSession();
    t.questions.answer = false;
    // Answering No ends the run with a failure that wraps the import's own error text.
    EXPECT_FALSE(t.converter.convertFiles({a, broken}, out));
    EXPECT_EQ(t.log.status, "Error during conversion");
    EXPECT_EQ(t.converter.failure, "the conversion was stopped after an import failed: "
                                   "xml syntax error: Unexpected node in Row tag");
    EXPECT_FALSE(boost::filesystem::exists(out));
}

// Abort during an import, and Yes to the question whether to go on: the run still ends as
// aborted, without a file of either type and with an old one kept. A later import too short
// to reach a checkpoint of its own goes through.
TEST_F(Conversion, AfterAbortNoExportOfTheRunWritesAFile)
{
    const std::string a = file("a.zdat", rowsOfOneFloat(1000));
    const std::string b = file("b.zdat", tenRowsOfThree());
    for (const char* output : {"out.csv", "out.xls"}) {
        SCOPED_TRACE(output);
        const std::string out = dir / output;
        writeBytes(out, "old");
        t.converter.dpSession = DpSession();
        t.questions.asked.clear();
        t.questions.answer = true;
        // The checkpoint count keeps growing across runs, so the target is set relative to it: 2
        // beyond the current count is the first checkpoint of a.zdat's rows.
        t.progress.abortAtCheckpoint = t.progress.checkpoints + 2; // the first checkpoint of the rows
        EXPECT_FALSE(t.converter.convertFiles({a, b}, out));
        EXPECT_EQ(t.converter.failure, "aborted by user");
        EXPECT_EQ(t.log.status, "aborted by user");
        EXPECT_THAT(t.questions.asked, ElementsAre("Error during conversion|aborted by user\n"
                                                   "Do you want to proceed the import?"));
        // 102 rows of a.zdat before the abort, plus all 10 of b.zdat, which was imported after the
        // Yes. Even so, nothing is exported.
        EXPECT_EQ(t.converter.dpSession.rows.size(), 102u + 10u);
        EXPECT_EQ(bytesOf(out), "old");
        // Only the inputs and the old output remain, so no temporary file is left behind.
        EXPECT_EQ(filesInDir(), (std::vector<std::string>{"a.zdat", "b.zdat", output}));
        std::remove(out.c_str());
    }
}

TEST_F(Conversion, FailuresEndTheRunWithTheirReason)
{
    struct Case {
        std::vector<std::string> inputs;
        std::string output;
        std::string status;
        std::string failure;
        bool asked;
    };
    const std::string good = file("good.zdat", tenRowsOfThree());
    const std::string notXml = file("notxml.zdat", "plain text");
    // In the first case notxml.zdat fails with no error text of the import's own, so the run ends
    // without asking and good.zdat is never read.
    const Case cases[] = {
        // Not an error text: no question, the run ends.
        {{notXml, good}, "out.xls", "Error during conversion", "Error during conversion: ", false},
        {{good}, "out.txt", "Error: unsupported file extension", "unsupported file extension", false},
        {{good},
         "missing/out.csv",
         "Error: unable to open output file " + dir / "missing/out.csv" + ": No such file or directory",
         "unable to open output file " + dir / "missing/out.csv" + ": No such file or directory",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        t.questions.asked.clear();
        t.converter.dpSession = DpSession();
        EXPECT_FALSE(t.converter.convertFiles(c.inputs, dir / c.output));
        EXPECT_EQ(t.log.status, c.status);
        EXPECT_THAT(t.converter.failure, HasSubstr(c.failure));
        // Every failure also ends up as the last log line.
        EXPECT_THAT(t.log.lines.back(), HasSubstr(c.failure)) << "the reason is in the log";
        EXPECT_EQ(t.questions.asked.empty(), !c.asked);
        EXPECT_FALSE(t.progress.shown);
    }
}

// An output that is one of the inputs, by any path or link, is refused before anything is read
// or written; so is one whose type the export does not take. Other files of the same name or
// contents are not inputs.
TEST_F(Conversion, AnOutputThatIsAnInputOrOfNoTypeIsRefusedBeforeTheImport)
{
    namespace fs = boost::filesystem;
    const std::string recording = tenRowsOfThree();
    const std::string same = file("same.csv", recording);
    const std::string other = file("other.zdat", rowsOfOneFloat(2));
    // The hard link, the symlink and upper-link.zdat are other names for existing files. copy.csv
    // is a separate file with the same bytes.
    fs::create_hard_link(same, dir / "hard.csv");
    fs::create_symlink(same, dir / "link.csv");
    file("upper.CSV", recording);
    fs::create_symlink(dir / "upper.CSV", dir / "upper-link.zdat");
    file("copy.csv", recording);
    fs::create_directory(dir / "elsewhere");
    struct Case {
        std::vector<std::string> inputs;
        std::string output;
        std::string failure; // "" when the conversion goes ahead
    };
    // The relative "../same.csv" names dir/same.csv because the working directory becomes
    // dir/elsewhere. upper-link.zdat points to upper.CSV, so that output is its input. The
    // extension check ignores case, so new.XLS is taken, while "same" has no extension and is
    // refused.
    const Case cases[] = {
        {{other, same}, same, "the output file " + same + " is the input file " + same + ": it would be overwritten"},
        {{other, same}, dir / "./same.csv", "is the input file " + same},
        {{same}, "../same.csv", "is the input file " + same},
        {{same}, dir / "hard.csv", "the output file " + dir / "hard.csv" + " is the input file " + same},
        {{same}, dir / "link.csv", "is the input file " + same},
        {{dir / "link.csv"}, same, "is the input file " + dir / "link.csv"},
        {{dir / "upper-link.zdat"}, dir / "upper.CSV", "is the input file"},
        {{same}, dir / "out.txt", "unsupported file extension"},
        {{same}, dir / "same", "unsupported file extension"},
        {{same}, dir / "copy.csv", ""},
        {{same}, dir / "elsewhere/same.csv", ""},
        {{same}, dir / "new.XLS", ""},
    };
    const fs::path before = fs::current_path();
    // Switching the working directory makes relative outputs resolve from dir/elsewhere.
    fs::current_path(dir / "elsewhere");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        t.converter.dpSession = DpSession();
        t.log.lines.clear();
        const bool written = t.converter.convertFiles(c.inputs, c.output);
        EXPECT_EQ(written, c.failure.empty()) << t.converter.failure;
        EXPECT_THAT(t.converter.failure, HasSubstr(c.failure));
        if (!written) {
            // A refused output leaves a single log line, the same as the status, because nothing
            // was read.
            EXPECT_EQ(t.log.lines, std::vector<std::string>{"Error: " + t.converter.failure}) << "nothing was read";
            EXPECT_EQ(t.log.status, "Error: " + t.converter.failure);
        }
        EXPECT_EQ(bytesOf(same), recording);
        EXPECT_EQ(bytesOf(dir / "upper.CSV"), recording);
    }
    // The working directory is restored before the remaining checks.
    fs::current_path(before);
    // copy.csv now starts with the export's header: it was written, not refused.
    EXPECT_EQ(bytesOf(dir / "copy.csv").substr(0, 13), "Time,:a,:b,:c") << "a copy is another file";
    EXPECT_TRUE(fs::exists(dir / "elsewhere/same.csv"));
    EXPECT_FALSE(fs::exists(dir / "out.txt"));
}

TEST_F(Conversion, ExportCommandReportsInTheStatusLine)
{
    t.converter.dpSession = DpSession();
    import(tenRowsOfThree());
    // exportCommand writes the session that is already loaded, so both formats report the same 10
    // rows.
    t.converter.exportCommand(dir / "out.xls");
    EXPECT_EQ(t.log.status, "Successfully exported 10 rows with 3 values.");
    EXPECT_EQ(t.progress.caption, "Export");
    EXPECT_EQ(t.progress.paused, 1200);
    t.converter.exportCommand(dir / "out.csv");
    EXPECT_EQ(t.log.status, "Successfully exported 10 rows with 3 values.") << "the same data again";
    // An unknown extension is reported in the status and the log, as in an interactive conversion.
    t.converter.exportCommand(dir / "out.ods");
    EXPECT_EQ(t.log.status, "Error: unsupported file extension");
    EXPECT_EQ(t.log.lines.back(), "Error: unsupported file extension");
    EXPECT_FALSE(t.progress.shown);
}

TEST_F(Conversion, CommandLineArgumentsAndExitStatus)
{
    TestConverter cl(true);
    const std::string a = file("a.zdat", tenRowsOfThree());
    const std::string b = file("b.zdat", rowsOfOneFloat(2));
    std::ostringstream errors;
    // With an output argument given, the dialog must never be called.
    const auto noDialog = [](const std::string&) -> std::optional<std::string> {
        ADD_FAILURE() << "no dialog with several arguments";
        return std::nullopt;
    };
    // The last argument is the output: 10 + 2 = 12 rows, exit status 0 and nothing on the error
    // stream.
    EXPECT_EQ(commandLineConvert(cl.converter, {a, b, dir / "c.csv"}, noDialog, errors), 0);
    EXPECT_EQ(cl.converter.dpSession.rows.size(), 12u);
    EXPECT_TRUE(boost::filesystem::exists(dir / "c.csv"));
    EXPECT_EQ(errors.str(), "");

    TestConverter failing(true);
    // A failure exits with 1, prints the reason prefixed with "recsheet: " and also shows a
    // message box.
    EXPECT_EQ(commandLineConvert(failing.converter, {a, dir / "c.txt"}, noDialog, errors), 1);
    EXPECT_EQ(errors.str(), "recsheet: unsupported file extension\n");
    EXPECT_THAT(failing.questions.told, ElementsAre("Error during conversion|unsupported file extension"));

    TestConverter single(true);
    std::string proposed;
    // The dialog receives the input path as its proposal. Returning no choice cancels the run,
    // which still exits with 0.
    const auto cancel = [&](const std::string& input) -> std::optional<std::string> {
        proposed = input;
        return std::nullopt;
    };
    EXPECT_EQ(commandLineConvert(single.converter, {a}, cancel, errors), 0);
    EXPECT_EQ(proposed, a);
    EXPECT_TRUE(single.converter.dpSession.rows.empty()) << "cancelled: nothing is converted";
    const auto choose = [&](const std::string&) -> std::optional<std::string> { return dir / "chosen.xls"; };
    EXPECT_EQ(commandLineConvert(single.converter, {a}, choose, errors), 0);
    EXPECT_TRUE(boost::filesystem::exists(dir / "chosen.xls"));

    // The proposed name is the input's file name with ".zdat" replaced by ".xls", placed in the
    // given folder. A name without an extension gets ".xls" appended.
    EXPECT_EQ(proposedOutputName("/data/run.1/log.zdat", "/home/u/Documents"), "/home/u/Documents/log.xls");
    EXPECT_EQ(proposedOutputName("noextension", "/docs"), "/docs/noextension.xls");
}

// Whatever leaves the program's run fails the program, reported; the run's own status stays.
TEST(ExitStatus, AnExceptionThatLeavesTheRunFailsTheProgram)
{
    struct Case {
        std::function<int()> run;
        int status;
        std::string reported;
    };
    // A returned status passes through unreported. A runtime_error and a thrown std::string both
    // give 1 with their text, and any other thrown value gives 1 with unknownFailure.
    const Case cases[] = {
        {[] { return 0; }, 0, ""},
        {[] { return 2; }, 2, ""},
        {[]() -> int { throw std::runtime_error("no memory for the table"); }, 1, "no memory for the table"},
        {[]() -> int { throw std::string("unable to open output file"); }, 1, "unable to open output file"},
        {[]() -> int { throw 42; }, 1, unknownFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::vector<std::string> reports;
        // report is called once for each failure and never for a returned status.
        EXPECT_EQ(statusOfRun(c.run, [&](const std::string& reason) { reports.push_back(reason); }), c.status);
        EXPECT_EQ(reports, c.reported.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.reported});
    }
}

} // namespace
