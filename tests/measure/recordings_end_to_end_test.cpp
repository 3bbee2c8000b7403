// The server binary with a measurement service on the emulator program: a recording from
// start to download, the login that stores the host key, and the configuration's way out
// of and back into the device.
#include "MeasureServer.h"
#include "RecorderWait.h"
#include "ReplyChecks.h"
#include "tests/support/HttpClient.h"
#include "tests/support/ServerProcess.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace fs = boost::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs the whole path through the server binary: connect, start, a refused delete while recording,
// wait for the end, download, then delete of the finished folder.
TEST(RecordingsEndToEnd, ThreeSamplesFromStartToDownload)
{
    // The server runs on the emulator's system device file and keeps its log folders under the
    // sandbox root, which the test reads directly.
    MeasureServer machine({"--device", systemDeviceFile()});
    HttpClient client = machine.client();
    // Asking for the structure first connects the device, so the later start finds it connected.
    ASSERT_THAT(client.get("/dev/structure.xml").body, HasSubstr("status=\"connected\""));

    // Named parts set interval 300 and samples 3; the parts without "=", here "3" and the serial's
    // path, stay behind in order as the items to record.
    const HttpReply started =
        client.get("/dev/logger.xml?action=start&interval=300&samples=3&3&:$DEVICE:$SYSTEM:$SERIAL");
    EXPECT_EQ(started.status, 200u);
    EXPECT_THAT(started.body, HasSubstr("<logger action=\"start\" samples=\"3\"><loggerStatus active=\"true\""));
    std::smatch name;
    // The folder name comes from the listing in the start reply: eight digits, "T", six digits,
    // and the regex group keeps just that name.
    ASSERT_TRUE(std::regex_search(started.body, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));
    const std::string folder = name[1];
    EXPECT_TRUE(fs::is_directory(machine.sandbox.root() / "logfiles" / folder));
    // The folder of the recording in progress stays.
    client.get("/dev/logger.xml?action=delete&filename=" + folder);
    // The delete just sent names the running recording, so its measurement.xml must still be
    // there.
    EXPECT_TRUE(fs::exists(machine.sandbox.root() / "logfiles" / folder / "measurement.xml"));

    // The listing fetched once the recorder is idle carries the finished recording's summary with
    // interval, sample count and serial.
    const std::string after = waitUntilIdle(client);
    EXPECT_THAT(after, HasSubstr("<summary interval=\"300\" samples=\"3\" serial=\"SN-000123\"/>"));

    const HttpReply zdat = client.get("/dev/logfiles/" + folder + ".zdat");
    EXPECT_EQ(zdat.header("Content-Type"), "application/zdat");
    EXPECT_THAT(zdat.body, ::testing::StartsWith("<?xml version=\"1.0\"?><zdat version=\"2.1\"><measurement "));
    // Each row ends with the two recorded values in item order, so this count checks that exactly
    // three samples were written.
    EXPECT_EQ(countOf(zdat.body, "3600 SN-000123</row>"), 3);
    EXPECT_THAT(zdat.body,
                ::testing::EndsWith("<summary interval=\"300\" samples=\"3\" serial=\"SN-000123\"/></zdat>"));
    EXPECT_TRUE(wellFormed(zdat.body));

    // Once the recorder is idle, the same delete that was refused before removes the whole folder.
    client.get("/dev/logger.xml?action=delete&filename=" + folder);
    EXPECT_FALSE(fs::exists(machine.sandbox.root() / "logfiles" / folder));
}

// A recording asked for before any other request connects the device first, so it records
// the device's values under its structure.
TEST(RecordingsEndToEnd, RecordingFirstThingAfterStartRecordsTheDevice)
{
    // No structure request comes first here, so the start itself has to connect.
    MeasureServer machine({"--device", systemDeviceFile()});
    HttpClient client = machine.client();
    const HttpReply started =
        client.get("/dev/logger.xml?action=start&interval=100&samples=2&3&:$DEVICE:$SYSTEM:$SERIAL");
    EXPECT_THAT(started.body, HasSubstr(R"(<logger action="start" samples="2"><loggerStatus active="true")"));
    std::smatch name;
    ASSERT_TRUE(std::regex_search(started.body, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));
    waitUntilIdle(client);

    const std::string zdat = client.get("/dev/logfiles/" + std::string(name[1]) + ".zdat").body;
    // The download carries the device's structure ahead of the samples, which shows that the start
    // connected the device.
    EXPECT_THAT(zdat, HasSubstr("<structure><folder name=\"$DEVICE\">"));
    EXPECT_EQ(countOf(zdat, "3600 SN-000123</row>"), 2);
    EXPECT_THAT(zdat, HasSubstr("serial=\"SN-000123\"/></zdat>"));
}

// A signal that ends the server ends its recording with a summary that counts every row, as a
// stop does, and is no loss of the device.
TEST(RecordingsEndToEnd, ASignalEndsTheRecordingWithEveryRowCounted)
{
    // Each signal gets a server of its own, since the signal ends the process.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        MeasureServer machine({"--device", systemDeviceFile()});
        HttpClient client = machine.client();
        // 100000 samples at 50 ms run far beyond the test, so only the signal ends this recording;
        // the items are 1, 3 and 4.
        const HttpReply started = client.get("/dev/logger.xml?action=start&interval=50&samples=100000&1&3&4");
        std::smatch name;
        ASSERT_TRUE(std::regex_search(started.body, name, std::regex("<logfiles name=\"([0-9]{8}T[0-9]{6})\"")));
        const fs::path folder = machine.sandbox.root() / "logfiles" / std::string(name[1]);
        // Rereads 0.log on each call and counts the rows with the known values, so the count can
        // be taken again after the server has exited.
        const auto rows = [&] {
            std::ifstream in((folder / "0.log").string());
            std::ostringstream text;
            text << in.rdbuf();
            return countOf(text.str(), "\">SN-000123 3600 1.5 2.5 3.5 4.5</row>");
        };
        // Waits up to 30 seconds for two rows, so the signal reaches a recording that has already
        // written something.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rows() < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        machine.server->signal(signal);
        // Exit status 0: the signal ends the server in the normal way.
        EXPECT_EQ(machine.server->wait(), 0);
        std::ifstream in((folder / "summary.xml").string());
        std::ostringstream summary;
        summary << in.rdbuf();
        // After exit the log no longer grows, so the summary's sample count must match the rows
        // counted now.
        EXPECT_GE(rows(), 2);
        EXPECT_THAT(summary.str(), HasSubstr("<summary interval=\"50\" samples=\"" + std::to_string(rows()) +
                                             "\" serial=\"SN-000123\"/>"));
        // No event mentions the recorder, so ending by signal is not reported the way a lost
        // device is.
        for (const std::string& event : machine.sandbox.events())
            EXPECT_THAT(event, Not(HasSubstr("Recorder:")));
    }
}

// The sample device, with a stored host key that this machine's adapter does not make.
std::string deviceWithForeignHostKey(const fs::path& folder)
{
    // Reads the system device file and writes it, with a host-key line in front, to hostkey.dev in
    // the given folder, returning that path for --device.
    std::ifstream in(systemDeviceFile());
    std::ostringstream text;
    text << "host-key 00 00 00 00 00 00 00 01\n" << in.rdbuf();
    const fs::path file = folder / "hostkey.dev";
    std::ofstream(file.string()) << text.str();
    return file.string();
}

TEST(RecordingsEndToEnd, LoginStoresTheHostKeyThatLaterConnectionsLogInWith)
{
    // A scratch folder with a unique name holds the changed device file; it is removed only after
    // the inner block has ended the server.
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("kvel3-hostkey-%%%%%%%%");
    fs::create_directories(scratch);
    {
        MeasureServer machine({"--device", deviceWithForeignHostKey(scratch)});
        // One physical adapter on the server's machine.
        machine.sandbox.writeFile("sys/class/net/eth0/address", "02:42:ac:11:00:02\n");
        // Beside the address file, a device link gives eth0 the form of a physical adapter.
        fs::create_directories(machine.sandbox.root() / "sys/devices/eth0");
        fs::create_symlink(machine.sandbox.root() / "sys/devices/eth0",
                           machine.sandbox.root() / "sys/class/net/eth0/device");
        HttpClient client = machine.client();

        // Before any login the connection is in user mode.
        EXPECT_THAT(client.get("/dev/update.xml").body, HasSubstr("mode=\"user\""));
        // The login with permanent=yes replies with the connection state, the recording flag, the
        // time and item 9's value.
        const HttpReply login = client.get("/dev/security.xml?action=login&password=0011223344556677&permanent=yes");
        EXPECT_THAT(login.body, HasSubstr("<security status=\"connected\" recording=\"false\" datetime=\""));
        EXPECT_THAT(login.body, HasSubstr("<data id=\"9\">-5</data></security>"));
        EXPECT_THAT(client.get("/dev/update.xml").body, HasSubstr("mode=\"admin\""));
        // After a logout the connection logs in anew, with the stored host key.
        client.get("/dev/security.xml?action=logout");
        // The logout reconnects, and the host key stored by the permanent login logs the new
        // connection in as administrator again.
        EXPECT_THAT(client.get("/dev/update.xml").body, HasSubstr("mode=\"admin\""));

        // The server's standard output and standard error together form its trace.
        const std::string trace = machine.server->standardOutput() + machine.server->standardError();
        // The password shows only masked; neither it, its colon-separated form nor the start of
        // the adapter address is printed.
        EXPECT_THAT(trace, HasSubstr("password=********"));
        for (const char* secret : {"0011223344556677", "00:11:22:33", "02:42:ac"})
            EXPECT_THAT(trace, Not(HasSubstr(secret))) << secret;
    }
    fs::remove_all(scratch);
}

TEST(RecordingsEndToEnd, ConfigurationOutOfAndBackIntoTheDevice)
{
    MeasureServer machine({"--device", systemDeviceFile()});
    // httpExchange sends one raw request to the server's port, without the client.
    const HttpReply download = httpExchange(machine.port, "GET", "/dev/config/device.xml");
    EXPECT_EQ(download.status, 200u);
    EXPECT_EQ(download.header("Content-Type"), "text/xml");
    // The attachment's file name joins the device's name and its serial.
    EXPECT_EQ(download.header("Content-Disposition"), "attachment; filename=\"KV3-EMU_config_SN-000123.xml\"");
    EXPECT_THAT(download.body, HasSubstr("<ventaro-config version=\"2.1\">\n  <folder name=\"$DEVICE\">\n"));
    EXPECT_THAT(download.body, HasSubstr("<data name=\"SETPOINT\">-5</data>"));

    // The downloaded document, one value changed, goes back in.
    std::string changed = download.body;
    // The first ">-5<" is taken as SETPOINT's value; after the upload, item 9 must read 17.
    changed.replace(changed.find(">-5<"), 4, ">17<");
    const std::string multipart = "multipart/form-data; boundary=frontier";
    // No success field is sent, so the reply refreshes to the default ../success.html.
    const HttpReply ok = httpExchange(machine.port, "POST", "/dev/config/upload.xml",
                                      form({{"name=\"configfile\"; filename=\"c.xml\"", changed}}), multipart);
    EXPECT_EQ(ok.body, refreshTo("../success.html"));
    HttpClient client = machine.client();
    EXPECT_THAT(client.get("/dev/update.xml?9").body, HasSubstr("<update><data id=\"9\">17</data></update>"));

    // "1x" does not convert, so the upload is refused, the reply goes to the error field's target
    // and item 9 keeps 17.
    changed.replace(changed.find(">17<"), 4, ">1x<");
    const HttpReply bad =
        httpExchange(machine.port, "POST", "/dev/config/upload.xml",
                     form({{"name=\"configfile\"", changed}, {"name=\"error\"", "../bad.html"}}), multipart);
    EXPECT_EQ(bad.body, refreshTo("../bad.html"));
    EXPECT_THAT(client.get("/dev/update.xml?9").body, HasSubstr("<data id=\"9\">17</data>"));
}

} // namespace
