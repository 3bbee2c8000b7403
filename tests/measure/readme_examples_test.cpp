// The examples of the README run as a user would run them, with curl in a shell, against the
// server binary and the emulated device, so that the documentation cannot drift from the
// server. Every table of the README with the columns "example" and "the reply holds" is read:
// each row's example runs in order, and each code span of its reply cell must be found in
// what the command printed or wrote with -o.
#include "tests/support/EmulatorProcess.h"
#include "tests/support/ServerRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

struct Example {
    std::string command;
    std::vector<std::string> expected;
};

std::string readFile(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The cells of a table row, split at the bars outside code spans, without the outer ones.
std::vector<std::string> cellsOf(const std::string& row)
{
    std::vector<std::string> cells;
    std::string cell;
    bool inCode = false;
    for (std::size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '`')
            inCode = !inCode;
        if (row[i] == '|' && !inCode) {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

std::vector<std::string> codeSpansOf(const std::string& cell)
{
    std::vector<std::string> spans;
    static const std::regex span("`([^`]+)`");
    for (std::sregex_iterator it(cell.begin(), cell.end(), span), end; it != end; ++it)
        spans.push_back((*it)[1]);
    return spans;
}

std::vector<Example> readmeExamples()
{
    std::ifstream in(KVEL3_SOURCE_DIR "/README.md");
    std::vector<Example> examples;
    int exampleColumn = -1;
    int replyColumn = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '|') {
            exampleColumn = replyColumn = -1;
            continue;
        }
        const std::vector<std::string> cells = cellsOf(line);
        if (exampleColumn < 0) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (cells[i] == " example ")
                    exampleColumn = static_cast<int>(i);
                if (cells[i] == " the reply holds ")
                    replyColumn = static_cast<int>(i);
            }
            if (replyColumn < 0)
                exampleColumn = -1;
            continue;
        }
        if (line.rfind("|---", 0) == 0 || static_cast<int>(cells.size()) <= std::max(exampleColumn, replyColumn))
            continue;
        const std::vector<std::string> commands = codeSpansOf(cells[exampleColumn]);
        if (commands.size() == 1 && commands[0].rfind("curl ", 0) == 0)
            examples.push_back({commands[0], codeSpansOf(cells[replyColumn])});
        else
            ADD_FAILURE() << "no curl command in: " << line;
    }
    return examples;
}

// The machine that scripts/run sets up: the emulated device at /device, the configuration
// service at /config and the tool service at /tools.
struct DocumentedMachine {
    DocumentedMachine() : emulator({"--device", KVEL3_SOURCE_DIR "/tools/emulator/devices/system.dev"})
    {
        sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                          "[basic]\nport=" + std::to_string(port) +
                              "\n[services/device]\nservice=MeasureService\ndevice=" + emulator.path() +
                              "\ndirectory=www\n[services/config]\nservice=ConfigService\n"
                              "[services/tools]\nservice=ToolService\n");
        sandbox.writeFile("appdata/ombrel/kvel3/www/success.html", "sent");
        run = std::make_unique<ServerRun>(sandbox, port);
    }

    Sandbox sandbox;
    unsigned short port = freePort();
    EmulatorProcess emulator;
    std::unique_ptr<ServerRun> run;
};

TEST(ReadmeExamples, EveryExampleAnswersAsDocumented)
{
    const std::vector<Example> examples = readmeExamples();
    ASSERT_GE(examples.size(), 16u);

    DocumentedMachine machine;
    const fs::path work = machine.sandbox.root() / "work";
    fs::create_directories(work);
    // curl fails on an HTTP error status and prints nothing but the reply and its errors.
    std::ofstream(work.string() + "/.curlrc") << "--fail\n--silent\n--show-error\n";

    const std::regex localServer("http://localhost:8080");
    const std::regex recordingName("[0-9]{8}T[0-9]{6}");
    const std::regex listedName("<logfiles name=\"([0-9]{8}T[0-9]{6})\"");
    const std::regex outputFile(" -o ([^ ]+)");
    std::string recording;
    for (const Example& example : examples) {
        std::string command =
            std::regex_replace(example.command, localServer, "http://127.0.0.1:" + std::to_string(machine.port));
        // The README names a recording by an example time; the one made here has its own.
        if (!recording.empty())
            command = std::regex_replace(command, recordingName, recording);
        std::ofstream(work.string() + "/example.sh") << "cd '" << work.string() << "' && " << command << "\n";

        ServerProcess shell("/bin/sh", {(work / "example.sh").string()}, {{"CURL_HOME", work.string()}},
                            machine.sandbox.root());
        EXPECT_EQ(shell.wait(), 0) << command << "\n" << shell.standardError();
        std::string output = shell.standardOutput();
        std::smatch file;
        if (std::regex_search(command, file, outputFile))
            output += readFile(work / file[1].str());
        for (const std::string& expected : example.expected)
            EXPECT_THAT(output, testing::HasSubstr(expected)) << command;

        std::smatch name;
        if (recording.empty() && std::regex_search(output, name, listedName))
            recording = name[1];
    }
    EXPECT_FALSE(recording.empty()) << "no example started a recording";
}

} // namespace
