// scripts/run as a user runs it, on a run folder of its own and the programs of this build:
// it writes server.ini only when it is missing, and a second run while one serves changes
// nothing of the running one.
#include "tests/support/HttpClient.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <thread>

namespace fs = boost::filesystem;
using testing::HasSubstr;

namespace {

// Reads the whole file byte for byte, so the ini text is compared exactly, line endings included;
// a file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RunScript : public testing::Test {
protected:
    // Each call gets its own output folder under the sandbox, but both runs share the same run
    // root and KVEL3_RUN_PORT of firstPort, so a second start collides with a first that is still
    // serving.
    std::unique_ptr<ServerProcess> start(const std::string& outputFolder) const
    {
        const fs::path output = sandbox.root() / outputFolder;
        fs::create_directories(output);
        const std::map<std::string, std::string> env = {{"KVEL3_RUN_ROOT", root.string()},
                                                        {"KVEL3_RUN_BUILD", std::getenv("KVEL3_BUILD_DIR")},
                                                        {"KVEL3_RUN_PORT", std::to_string(firstPort)}};
        return std::make_unique<ServerProcess>(KVEL3_SOURCE_DIR "/scripts/run", std::vector<std::string>{}, env,
                                               output);
    }

    // The device's serial number as the server on port reads it, once it answers.
    static std::string serialNumber(ServerProcess& run, unsigned short port)
    {
        // Polls every 20 ms for up to 30 seconds, and only while the process runs; a refused
        // connection or bad reply is swallowed and retried.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (run.running() && std::chrono::steady_clock::now() < deadline) {
            try {
                const std::string body = HttpClient(port).get("/device/update.xml?1").body;
                std::smatch value;
                if (std::regex_search(body, value, std::regex("<data id=\"1\">([^<]*)</data>")))
                    return value[1];
            } catch (const std::exception&) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On timeout the error output is returned instead, so the failing assertion shows why the
        // server never answered.
        return "(no answer) " + run.standardError();
    }

    static void stop(ServerProcess& run)
    {
        // SIGINT is how a user stops the script, and a clean stop must exit with 0.
        run.signal(SIGINT);
        EXPECT_EQ(run.wait(), 0) << run.standardError();
    }

    Sandbox sandbox;
    fs::path root = sandbox.root() / "run";
    fs::path ini = root / "ombrel/kvel3/server.ini";
    unsigned short firstPort = freePort();
};

TEST_F(RunScript, SecondRunWhileServingChangesNothing)
{
    const auto first = start("first");
    ASSERT_EQ(serialNumber(*first, firstPort), "SN-000123");
    EXPECT_THAT(HttpClient(firstPort).get("/www/").body, HasSubstr("/device/structure.xml"));
    // Snapshots the ini text and the emulated-device link while the first run serves, so the
    // checks after the second run can prove it touched neither.
    const std::string iniText = readFile(ini);
    const fs::path device = fs::read_symlink(root / "emulated-device");

    const auto second = start("second");
    // The second run reuses firstPort, which the first still holds, so it must exit with 1.
    EXPECT_EQ(second->wait(), 1);
    EXPECT_THAT(second->standardError(), HasSubstr("port " + std::to_string(firstPort) + " is taken"));
    EXPECT_EQ(readFile(ini), iniText);
    EXPECT_EQ(fs::read_symlink(root / "emulated-device"), device);
    EXPECT_EQ(serialNumber(*first, firstPort), "SN-000123");
    stop(*first);
}

TEST_F(RunScript, EditedServerIniIsKept)
{
    auto run = start("first");
    ASSERT_EQ(serialNumber(*run, firstPort), "SN-000123");
    stop(*run);

    const unsigned short editedPort = freePort();
    // Moves the port and adds a comment line; if the script rewrote the ini, the comment would
    // vanish and the server would not answer on editedPort.
    const std::string edited =
        std::regex_replace(readFile(ini), std::regex("port=[0-9]+"), "; moved\nport=" + std::to_string(editedPort));
    std::ofstream(ini.string(), std::ios::binary | std::ios::trunc) << edited;

    run = start("second");
    EXPECT_EQ(serialNumber(*run, editedPort), "SN-000123");
    EXPECT_EQ(readFile(ini), edited);
    stop(*run);
}

} // namespace
