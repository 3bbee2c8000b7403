#include "export_support.h"
#include "signal_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// The recsheet program run from the command line without a display: progress and messages
// on standard error, questions answered No.
struct Program : ExportFixture, testing::Test {
    // shellFirst: a shell command run before, such as a limit.
    readers::Run recsheet(const std::vector<std::string>& arguments, const std::string& shellFirst = "")
    {
        std::string command = (shellFirst.empty() ? "" : shellFirst + "; ") +
                              "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " +
                              readers::quoted(RECSHEET_PROGRAM);
        for (const std::string& a : arguments)
            command += " " + readers::quoted(a);
        return readers::run(command);
    }
    std::string file(const std::string& name, const std::string& document)
    {
        const std::string path = dir / name;
        writeBytes(path, document);
        return path;
    }
};

TEST_F(Program, ConvertsTheInputsIntoTheLastArgument)
{
    const std::string a = file("a.zdat", tenRowsOfThree());
    const std::string b = file("b.zdat", rowsOfOneFloat(5));
    const readers::Run r = recsheet({a, b, dir / "out.xls"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(r.out, HasSubstr("Convert\n"));
    EXPECT_THAT(r.out, HasSubstr("Successfully converted 15 rows with 4 values.\n"));
    EXPECT_EQ(readers::readWithXlrd(dir / "out.xls").sheetSize.at(1).first, 18);

    const readers::Run csv = recsheet({a, dir / "out.csv"});
    EXPECT_EQ(csv.status, 0) << csv.out;
    EXPECT_EQ(bytesOf(dir / "out.csv").substr(0, 20), "Time,:a,:b,:c\n0.0000");

    // A recording cut inside the name of its sixth row's start tag: the five whole rows.
    const std::string whole = tenRowsOfThree();
    std::size_t sixth = 0;
    for (int row = 0; row < 6; ++row)
        sixth = whole.find("<row", sixth + 1);
    const std::string cut = file("cut.zdat", whole.substr(0, sixth + 3));
    const readers::Run early = recsheet({cut, dir / "cut.csv"});
    EXPECT_EQ(early.status, 0) << early.out;
    EXPECT_THAT(early.out, HasSubstr("The document ends early, at byte " + std::to_string(sixth + 3) +
                                     "; the 5 whole rows before that point were imported\n"));
    EXPECT_THAT(early.out, HasSubstr("Successfully converted 5 rows with 3 values.\n"));
}

TEST_F(Program, FailuresExitWithTheReasonOnStandardError)
{
    const std::string good = file("good.zdat", tenRowsOfThree());
    const std::string broken = file("broken.zdat", "<?xml version=\"1.0\"?><other/>");
    const std::string same = file("same.csv", tenRowsOfThree());
    const std::string strayAmpersand =
        file("stray.zdat", "<?xml version=\"1.0\"?><zdat><samples><row>1 & 2</row><row>3</row></samples></zdat>");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{good, dir / "out.txt"},
         1,
         {"Error during conversion: unsupported file extension\n", "recsheet: unsupported file extension\n"}},
        {{broken, good, dir / "out.xls"},
         1,
         {"No one can answer here: taking No.\n", "recsheet: the conversion was stopped after an import failed: "
                                                  "xml syntax error: MeasurementSession tag expected\n"}},
        {{good}, 2, {"recsheet: without a display there is no dialog to choose the output file in"}},
        {{strayAmpersand, dir / "out.csv"},
         1,
         {"recsheet: Error during conversion: XML parse error: malformed entity reference; the broken part of the "
          "document begins at byte 43\n"}},
        // Refused before anything is read: nothing on the progress of an import.
        {{same, same}, 1, {"recsheet: the output file " + same + " is the input file " + same}},
        {{dir / "nope.zdat", dir / "out.xls"},
         1,
         {"recsheet: the conversion was stopped after an import failed: unable to open input file " +
          dir / "nope.zdat" + ": No such file or directory\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const readers::Run r = recsheet(c.arguments);
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string& text : c.said)
            EXPECT_THAT(r.out, HasSubstr(text));
    }
    EXPECT_EQ(filesInDir(), (std::vector<std::string>{"broken.zdat", "good.zdat", "same.csv", "stray.zdat"}))
        << "no output, no leftovers";
    EXPECT_EQ(bytesOf(same), tenRowsOfThree());
}

// A limit on the size of the files the program writes: the write that meets it fails, and
// the program says so and leaves no temporary file behind.
TEST_F(Program, AFileSizeLimitFailsTheWriteWithoutLeftovers)
{
    const std::string input = file("in.zdat", rowsOfOneFloat(5000));
    for (const char* output : {"out.csv", "out.xls"}) {
        SCOPED_TRACE(output);
        const readers::Run r = recsheet({input, dir / output}, "ulimit -f 16");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_THAT(r.out, HasSubstr("File too large\n"));
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"in.zdat"});
    }
}

// Ctrl+C, kill and a hangup while the output is written: the program ends with the signal's
// own status, its temporary file goes, and the file it would have replaced keeps its bytes. A
// signal that the program was started with ignored (nohup) stays ignored.
TEST_F(Program, AnEndingSignalTakesTheUnfinishedOutputWithIt)
{
    const std::string input = file("in.zdat", rowsOfOneFloat(signalledRows));
    struct Case {
        int signal;
        bool ignored;
    };
    const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const Case& c : cases) {
        for (const char* output : {"out.csv", "out.xls"}) {
            SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.ignored ? " ignored, " : ", ") + output);
            const SignalledRun run = runAndSignalWhileWriting(
                [&] { writeBytes(dir / output, "the old output"); }, RECSHEET_PROGRAM, {input, dir / output},
                {"DISPLAY", "WAYLAND_DISPLAY"}, dir.path().string(), output, c.signal, c.ignored);
            ASSERT_TRUE(run.stoppedWhileWriting) << "the output was written before the signal came";
            if (c.ignored) {
                EXPECT_TRUE(WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == 0) << run.waitStatus;
                EXPECT_NE(bytesOf(dir / output), "the old output");
            } else {
                EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == c.signal) << run.waitStatus;
                EXPECT_EQ(bytesOf(dir / output), "the old output");
            }
            EXPECT_EQ(filesInDir(), (std::vector<std::string>{"in.zdat", output}));
            std::remove((dir / output).c_str());
        }
    }
}

} // namespace
