// The configuration service end to end: the server binary on a machine of its own, its port
// list from a made-up sysfs tree, and server.ini on disk.

#include "tests/support/HttpClient.h"
#include "tests/support/ServerRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

using testing::HasSubstr;
using testing::Not;

namespace fs = boost::filesystem;

namespace {

const std::string started = "Ventaro III server started";

// server.ini as the server itself writes it, so that a save changes no byte but the ones
// that the change is about. dev1 is no measurement entry with a port (its name does not
// begin with "device"); the entries device1 to device5 allow a change in different ways,
// device4 any value on one line.
std::string serverIni(unsigned short port, const std::string& device1 = "ttyS3", const std::string& device4 = "ttyS3")
{
    return "; start of config file\n\n"
           "[basic]\nport=" +
           std::to_string(port) +
           "\n\n"
           "[services/config]\nservice=ConfigService\n\n"
           "[services/dev1]\naccept_devices=.*\nallow_device_change=true\ndevice=ttyS3\nservice=MeasureService\n\n"
           "[services/device1]\naccept_devices=ttyUSB[0-9]\nallow_device_change=true\ndevice=" +
           device1 +
           "\nservice=MeasureService\n\n"
           "[services/device2]\naccept_devices=ttyUSB[0-9]\nallow_device_change=yes\ndevice=ttyS3\n"
           "service=MeasureService\n\n"
           "[services/device3]\nallow_device_change=true\ndevice=ttyS3\nservice=MeasureService\n\n"
           "[services/device4]\naccept_devices=.+\nallow_device_change=true\ndevice=" +
           device4 +
           "\nservice=MeasureService\n\n"
           "[services/device5]\naccept_devices=ttyUSB[\nallow_device_change=true\ndevice=ttyS3\n"
           "service=MeasureService\n\n"
           "; end of config file\n";
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The reply with its time stamp made fixed.
std::string withoutTime(const std::string& reply)
{
    return std::regex_replace(reply, std::regex(R"(datetime="[0-9]{8}T[0-9]{6}(\.[0-9]{6})?")"), R"(datetime="T")");
}

std::string assignments(const std::string& device1, const std::string& device4)
{
    return R"(<device name="device1">)" + device1 +
           R"(</device><device name="device2">ttyS3</device>)"
           R"(<device name="device3">ttyS3</device><device name="device4">)" +
           device4 +
           "</device>"
           R"(<device name="device5">ttyS3</device>)";
}

std::string document(const std::string& device1, const std::string& device4)
{
    return R"(<?xml version="1.0"?><config datetime="T"><port info="/dev/ttyS3">ttyS3</port>)"
           R"(<port info="/dev/ttyUSB0">ttyUSB0</port>)" +
           assignments(device1, device4) + "</config>";
}

class ConfigService : public testing::Test {
protected:
    ConfigService()
    {
        // A second serial port beside the sandbox's ttyUSB0.
        fs::create_directories(sandbox.root() / "sys/devices/platform/ttyS3");
        fs::create_directories(sandbox.root() / "sys/class/tty/ttyS3");
        fs::create_symlink(sandbox.root() / "sys/devices/platform/ttyS3",
                           sandbox.root() / "sys/class/tty/ttyS3/device");
        sandbox.writeFile("appdata/ombrel/kvel3/server.ini", serverIni(port));
        server = std::make_unique<ServerRun>(sandbox, port);
    }

    int starts() const
    {
        int count = 0;
        for (const std::string& event : sandbox.events())
            count += event.find(started) != std::string::npos ? 1 : 0;
        return count;
    }

    // Waits until the server has started `count` times and serves again with the services of
    // that start.
    void waitForStart(int count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (starts() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(starts(), count);
        // The port stays bound across a restart, so a connection is taken at once; the answer
        // comes only once the new pass has loaded its services.
        ASSERT_TRUE(httpGet(port, "/config"));
    }

    std::string ini() const { return readFile(sandbox.iniFile()); }

    Sandbox sandbox;
    unsigned short port = freePort();
    std::unique_ptr<ServerRun> server;
};

TEST_F(ConfigService, GetListsPortsAndAssignmentsAndChangesNothing)
{
    HttpClient client(port);
    // Every path and method below the service answers alike; the query string is not used.
    for (const char* target : {"/config", "/config/", "/config/any/where.xml?device1=ttyUSB1"}) {
        const HttpReply reply = client.get(target);
        EXPECT_EQ(reply.status, 200u) << target;
        EXPECT_EQ(reply.header("Content-Type"), "text/xml");
        EXPECT_EQ(withoutTime(reply.body), document("ttyS3", "ttyS3")) << target;
    }
    EXPECT_EQ(ini(), serverIni(port));

    // The first request with a body restarts the server: had a GET asked for a restart, this
    // would be the third start.
    EXPECT_EQ(withoutTime(client.post("/config", "device1=ttyUSB7").body), document("ttyUSB7", "ttyS3"));
    waitForStart(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(starts(), 2);
}

TEST_F(ConfigService, AnAcceptedPortIsSavedAndTheServerRestartsWithIt)
{
    HttpClient client(port);
    const HttpReply reply = client.post("/config", "device1=ttyUSB7");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(withoutTime(reply.body), document("ttyUSB7", "ttyS3"));
    waitForStart(2);

    // Byte for byte: only the one value has changed.
    EXPECT_EQ(ini(), serverIni(port, "ttyUSB7"));
    // The rebuilt measurement service of device1 gets the new port.
    EXPECT_EQ(countOf(server->process->standardOutput(), R"(*** setOption("device", "ttyUSB7") - START)"), 1);
    EXPECT_EQ(withoutTime(HttpClient(port).get("/config").body), document("ttyUSB7", "ttyS3"));
    EXPECT_THAT(server->process->standardError(), HasSubstr("CHECK: ttyUSB[0-9]\nparameter: [device1]=ttyUSB7\n"));
}

// Every body restarts the server, whatever it changes.
TEST_F(ConfigService, RefusedAndIgnoredChanges)
{
    struct Case {
        std::string body;
        std::string device1;
        std::string device4;
    };
    const Case cases[] = {
        // Not a whole match of ttyUSB[0-9]: the entry loses its port.
        {"device1=ttyUSB17", "", "ttyS3"},
        // device2 allows no change ("yes"), device3 has no pattern, device5 a broken one, dev1
        // is no device entry: nothing changes.
        {"device2=ttyUSB1&device3=ttyUSB1&device5=ttyUSB1&dev1=ttyUSB1", "", "ttyS3"},
        // Names and values are not decoded, and the pattern must match the whole value.
        {"device1=ttyUSB%31", "", "ttyS3"},
        {"device1=ttyUSB1&foo=bar&device1=a=b&&device", "ttyUSB1", "ttyS3"},
        // A line break or NUL would forge lines of server.ini, however loose the pattern is:
        // such a value is refused like any other.
        {"device4=ttyUSB1\n[services/evil]", "ttyUSB1", ""},
        {"device4=ttyUSB2", "ttyUSB1", "ttyUSB2"},
        {"device4=ttyUSB3\r[evil]", "ttyUSB1", ""},
        {"device4=ttyUSB4", "ttyUSB1", "ttyUSB4"},
        {std::string("device4=ttyUSB5\0", 16), "ttyUSB1", ""},
    };
    int expectedStarts = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(withoutTime(HttpClient(port).post("/config", c.body).body), document(c.device1, c.device4));
        waitForStart(++expectedStarts);
        EXPECT_EQ(ini(), serverIni(port, c.device1, c.device4));
    }
    const std::string err = server->process->standardError();
    EXPECT_THAT(err,
                HasSubstr("**** CONFIG REQUEST\n    device1=ttyUSB1\nCHECK: ttyUSB[0-9]\nparameter: [device1]=ttyUSB1\n"
                          "    foo=bar\nparameter: [foo]=bar\n"
                          "    device1=a=b\nparameter without value: device1=a=b\n"
                          "    \nparameter without value: \n"
                          "    device\nparameter without value: device\n"));
    EXPECT_THAT(ini(), Not(HasSubstr("evil")));
    // Nor can a body forge trace lines.
    EXPECT_THAT(err, HasSubstr("parameter: [device4]=ttyUSB1\\x0A[services/evil]\n"));
}

// A form feed is no line break: a pattern's "." takes it as any other character.
TEST_F(ConfigService, AFormFeedIsAnOrdinaryCharacterOfAPort)
{
    const HttpReply reply = HttpClient(port).post("/config", "device4=tty\fS4");
    EXPECT_EQ(reply.status, 200u);
    // The document shows the control character as "?".
    EXPECT_EQ(withoutTime(reply.body), document("ttyS3", "tty?S4"));
    waitForStart(2);
    EXPECT_EQ(ini(), serverIni(port, "ttyS3", "tty\fS4"));
}

// A save that fails applies nothing and restarts nothing: the reply is the server-error page,
// and the trace and the event log say why.
TEST_F(ConfigService, AFailedSaveChangesNothing)
{
    // Without its folder, server.ini cannot be written.
    const fs::path away = sandbox.configFolder().string() + ".away";
    fs::rename(sandbox.configFolder(), away);
    const HttpReply reply = HttpClient(port).post("/config", "device1=ttyUSB7&device4=ttyUSB8");
    fs::rename(away, sandbox.configFolder());
    EXPECT_EQ(reply.status, 500u);
    const std::string reason = "The configuration was not saved, nothing was changed: cannot save " +
                               sandbox.iniFile().string() + ": No such file or directory";
    EXPECT_THAT(reply.body, HasSubstr(reason));
    EXPECT_EQ(withoutTime(HttpClient(port).get("/config").body), document("ttyS3", "ttyS3"));
    EXPECT_EQ(ini(), serverIni(port));
    EXPECT_EQ(starts(), 1);
    EXPECT_THAT(server->process->standardError(),
                HasSubstr("**** CONFIG NOT SAVED: cannot save " + sandbox.iniFile().string() + ": "));
    EXPECT_THAT(sandbox.events(), testing::Contains("error\tVentaro III\t1\t16\t" + reason));

    // Once the file can be written again, a change is saved as ever.
    EXPECT_EQ(HttpClient(port).post("/config", "device1=ttyUSB7").status, 200u);
    waitForStart(2);
    EXPECT_EQ(ini(), serverIni(port, "ttyUSB7"));
}

// A save that fails leaves server.ini as its user wrote it, comments and order of keys
// included, through later requests and the exit; only a save that succeeds writes the file
// in the server's own form, as it always does.
TEST_F(ConfigService, AFailedSaveLeavesTheFileAsItWasToTheEnd)
{
    const std::string handWritten = "; my server\n[basic]\nport=" + std::to_string(port) +
                                    "\n\n; the page that moves the device\n[services/config]\nservice=ConfigService\n\n"
                                    "[services/device1]\nservice=MeasureService\ndevice=ttyS3\n"
                                    "allow_device_change=true\naccept_devices=ttyUSB[0-9]\n";
    const auto serverForm = [&](const std::string& device1) {
        return "; start of config file\n\n[basic]\nport=" + std::to_string(port) +
               "\n\n[services/config]\nservice=ConfigService\n\n"
               "[services/device1]\naccept_devices=ttyUSB[0-9]\nallow_device_change=true\ndevice=" +
               device1 + "\nservice=MeasureService\n\n; end of config file\n";
    };
    struct Request {
        std::string body;
        bool saveFails;
    };
    struct Case {
        const char* name;
        std::vector<Request> requests;
        std::string ini;
    };
    const Case cases[] = {
        {"a failed save, then the exit", {{"device1=ttyUSB7", true}}, handWritten},
        {"a failed save, then a request that changes nothing",
         {{"device1=ttyUSB7", true}, {"foo=bar", false}},
         handWritten},
        {"a failed save, then one that succeeds",
         {{"device1=ttyUSB7", true}, {"device1=ttyUSB8", false}},
         serverForm("ttyUSB8")},
        {"a save that succeeds", {{"device1=ttyUSB7", false}}, serverForm("ttyUSB7")},
        {"a request that changes nothing", {{"foo=bar", false}}, handWritten},
    };
    int expectedStarts = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        sandbox.writeFile("appdata/ombrel/kvel3/server.ini", handWritten);
        server = std::make_unique<ServerRun>(sandbox, port);
        waitForStart(++expectedStarts);
        for (const Request& request : c.requests) {
            const fs::path away = sandbox.configFolder().string() + ".away";
            if (request.saveFails)
                fs::rename(sandbox.configFolder(), away);
            const HttpReply reply = HttpClient(port).post("/config", request.body);
            if (request.saveFails) {
                fs::rename(away, sandbox.configFolder());
                EXPECT_EQ(reply.status, 500u);
            } else {
                EXPECT_EQ(reply.status, 200u);
                waitForStart(++expectedStarts);
            }
        }
        server.reset();
        EXPECT_EQ(ini(), c.ini);
    }
}

// A server.ini that its owner made read-only is not replaced, though the folder would let the
// server rename a new file over it: the save fails with its reason, and the file keeps its
// bytes and mode to the end. A writable file is saved and keeps its mode.
TEST_F(ConfigService, AFileItsOwnerMadeReadOnlyIsNotReplaced)
{
    struct Case {
        fs::perms mode;
        bool saved;
    };
    const Case cases[] = {{fs::owner_read | fs::owner_write | fs::group_read, true},
                          {fs::owner_read | fs::group_read | fs::others_read, false}};
    int expectedStarts = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? "writable" : "read-only");
        server.reset();
        const std::string handWritten = "; mine\n" + serverIni(port);
        sandbox.writeFile("appdata/ombrel/kvel3/server.ini", handWritten);
        fs::permissions(sandbox.iniFile(), c.mode);
        server = std::make_unique<ServerRun>(sandbox, port);
        waitForStart(++expectedStarts);
        const HttpReply reply = HttpClient(port).post("/config", "device1=ttyUSB7");
        if (c.saved) {
            EXPECT_EQ(reply.status, 200u);
            waitForStart(++expectedStarts);
        } else {
            EXPECT_EQ(reply.status, 500u);
            EXPECT_THAT(reply.body, HasSubstr("The configuration was not saved, nothing was changed: cannot save " +
                                              sandbox.iniFile().string() + ": Permission denied"));
        }
        server.reset();
        EXPECT_EQ(ini(), c.saved ? serverIni(port, "ttyUSB7") : handWritten);
        EXPECT_EQ(fs::status(sandbox.iniFile()).permissions(), c.mode);
    }
}

// However many parts a body has, the trace shows the first ones, a count of the rest and
// the changes among them, each part cut to a bounded length; the last part of an entry counts.
TEST_F(ConfigService, ALongBodyIsTracedInBrief)
{
    const int shortParts = 100000;
    const std::string longPart(100000, 'b');
    std::string body = "device1=ttyUSB1&" + longPart;
    for (int i = 0; i < shortParts; ++i)
        body += "&a";
    body += "&device1=ttyUSB2";
    const std::size_t before = server->process->standardError().size();
    EXPECT_EQ(withoutTime(HttpClient(port).post("/config", body).body), document("ttyUSB2", "ttyS3"));
    waitForStart(2);
    EXPECT_EQ(ini(), serverIni(port, "ttyUSB2"));

    const std::string err = server->process->standardError();
    EXPECT_LT(err.size() - before, 100000u);
    const std::string cut = longPart.substr(0, 1024) + "... [cut, 100000 bytes in all]\n";
    EXPECT_THAT(err, HasSubstr("    " + cut + "parameter without value: " + cut));
    EXPECT_THAT(err, HasSubstr("**** " + std::to_string(shortParts + 3 - 64) +
                               " further parts not traced\n"
                               "    device1=ttyUSB2\nCHECK: ttyUSB[0-9]\nparameter: [device1]=ttyUSB2\n"));
}

} // namespace
