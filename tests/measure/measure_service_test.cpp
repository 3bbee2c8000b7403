// The measurement service end to end: the server binary, the emulator program on a
// pseudo-terminal and HTTP clients on loopback.

#include "MeasureServer.h"
#include "tests/support/ScratchDir.h"

#include "tools/emulator/Frames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

namespace {

const std::string head = R"(<?xml version="1.0"?><xmeasure version="2.1">)";
const std::string idleRecorder = R"(<loggerStatus active="false"/>)";

// text as a regular expression that matches just that text.
std::string escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The deviceStatus element of a connected or disconnected device on port.
std::string statusPattern(const std::string& status, const std::string& port)
{
    return R"re(<deviceStatus status=")re" + status + R"re(" port=")re" + escaped(port) +
           R"re(" datetime="[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{6})?" mode="(user|admin)")re"
           R"re( host_version="1\.4\.2\.1653" host_date="2011-02-01"/>)re";
}

// What follows the status elements of a reply.
std::string bodyOf(const std::string& reply)
{
    const std::size_t at = reply.find(idleRecorder);
    return at == std::string::npos ? std::string() : reply.substr(at + idleRecorder.size());
}

class MeasureService : public testing::Test {
protected:
    MeasureServer server;
    HttpClient client = server.client();
};

TEST_F(MeasureService, StructureOfTheSampleDevice)
{
    const HttpReply reply = client.get("/dev/structure.xml");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.header("Content-Type"), "text/xml");
    EXPECT_THAT(reply.body, MatchesRegex(escaped(head) + statusPattern("connected", server.emulator.path()) +
                                         escaped(idleRecorder) + "<structure>.*</structure></xmeasure>"));
    EXPECT_EQ(bodyOf(reply.body),
              R"(<structure><folder name="$DEVICE"><folder name="SYS">)"
              R"(<data name="NAME" type="17" bank="3" size="16" id="1" linkid="0x00030000">KVEL-EMU</data>)"
              R"(</folder><data name="CNT" type="48" bank="2" size="1" id="2" linkid="0x00020000">42</data>)"
              R"(</folder></structure></xmeasure>)");
}

// Parameters come from the raw query, or from the body when there is one; they are split at
// every "&" with empty parts kept and never decoded. The relative resource is decoded.
TEST_F(MeasureService, ParametersAndResources)
{
    struct Case {
        bool post;
        std::string target;
        std::string body;
        std::string expected; // behind the status elements
    };
    const Case cases[] = {
        {false, "/dev/update.xml?1&&2", "", R"(<update><data id="1">KVEL-EMU</data><data id="2">42</data></update>)"},
        {false, "/dev/update.xml", "", "<update/>"},
        {false, "/dev/update.xml?2&999&", "", R"(<update><data id="2">42</data></update>)"},
        {true, "/dev/update.xml?1", "2&2", R"(<update><data id="2">42</data><data id="2">42</data></update>)"},
        {true, "/dev/update.xml", "1", R"(<update><data id="1">KVEL-EMU</data></update>)"},
        {false, "/dev/update%2Exml?2", "", R"(<update><data id="2">42</data></update>)"},
        {false, "/dev/lookup.xml?:$DEVICE:CNT&%3A%24DEVICE%3ACNT&:no:such", "",
         R"(<lookup><data path=":$DEVICE:CNT" type="48" bank="2" size="1" id="2" linkid="131072">42</data></lookup>)"},
    };
    for (const Case& c : cases) {
        const HttpReply reply = c.post ? client.post(c.target, c.body) : client.get(c.target);
        EXPECT_EQ(reply.status, 200u) << c.target;
        EXPECT_THAT(reply.body, testing::StartsWith(head)) << c.target;
        EXPECT_EQ(bodyOf(reply.body), c.expected + "</xmeasure>") << c.target;
    }
    const std::string err = server.server->standardError();
    EXPECT_THAT(err, HasSubstr("*** GET-REQUEST for \"/dev/update.xml\" QueryString: 1&&2\n"));
    EXPECT_THAT(err, HasSubstr("*** POST-REQUEST for \"/dev/update.xml\" QueryString: 1 Content: 2&2 length: 3 "
                               "Content-Type: application/x-www-form-urlencoded\n"));
    EXPECT_THAT(err, HasSubstr("*** Lookup Request\n    :$DEVICE:CNT\n    %3A%24DEVICE%3ACNT\n    :no:such\n"));
}

TEST_F(MeasureService, DeviceXmlAndStaticFiles)
{
    const HttpReply device = client.get("/dev/device.xml");
    EXPECT_EQ(device.status, 200u);
    EXPECT_EQ(device.header("Content-Type"), "text/xml");
    EXPECT_EQ(device.body, "");

    const HttpReply page = client.get("/dev/page.html");
    EXPECT_EQ(page.status, 200u);
    EXPECT_EQ(page.body, "static page");
    // Resources compare exactly: anything else is a file, here a missing one.
    EXPECT_EQ(client.get("/dev/Update.xml?1").status, 404u);
    EXPECT_EQ(client.get("/dev/update.xml/?1").status, 404u);
}

// The frames the emulator received, from its frame log.
std::vector<kvel3emu::Frame> loggedFrames(const boost::filesystem::path& log)
{
    std::vector<kvel3emu::Frame> frames;
    std::ifstream in(log.string());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("rx ", 0) != 0)
            continue; // a reply of the device
        std::istringstream words(line.substr(line.find(' ') + 1));
        kvel3emu::Bytes wire;
        for (std::string hex; words >> hex;)
            wire.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
        kvel3emu::FrameDecoder decoder;
        decoder.feed(wire.data(), wire.size(), [&](const kvel3emu::Frame& frame) { frames.push_back(frame); });
    }
    return frames;
}

// How many of the frames carry a write request (command 0x50).
std::size_t writeFrames(const std::vector<kvel3emu::Frame>& frames)
{
    std::size_t count = 0;
    for (const kvel3emu::Frame& frame : frames) {
        if (frame.body.size() >= 5 && frame.body[2] == 0x50)
            ++count;
    }
    return count;
}

} // namespace

// Writes go to the device, every part's item is read back, and parts without exactly one "="
// are reported and not written.
TEST(MeasureServiceWrite, ReachesTheDeviceAndReadsBack)
{
    ScratchDir folder;
    const boost::filesystem::path log = folder.path() / "frames.log";
    MeasureServer server({"--log", log.string()});
    {
        HttpClient client = server.client();
        ASSERT_EQ(client.get("/dev/update.xml?2").status, 200u);
        const std::size_t before = writeFrames(loggedFrames(log));

        const HttpReply written = client.get("/dev/write.xml?2=77&1&2=a=b&");
        EXPECT_EQ(written.status, 200u);
        EXPECT_EQ(bodyOf(written.body), R"(<write><data id="2">77</data><data id="1">KVEL-EMU</data>)"
                                        R"(<data id="2">77</data></write></xmeasure>)");
        EXPECT_GT(writeFrames(loggedFrames(log)), before);
        const std::string err = server.server->standardError();
        EXPECT_THAT(err, HasSubstr("write: [2]=77\n"));
        EXPECT_THAT(err, HasSubstr("write without value: 1\n"));
        EXPECT_THAT(err, HasSubstr("write without value: 2=a=b\n"));
        EXPECT_THAT(err, HasSubstr("write without value: \n"));

        HttpClient other = server.client();
        EXPECT_EQ(bodyOf(other.get("/dev/update.xml?2").body), R"(<update><data id="2">77</data></update></xmeasure>)");
        EXPECT_EQ(bodyOf(other.post("/dev/write.xml", "1=KV").body),
                  R"(<write><data id="1">KV</data></write></xmeasure>)");

        // A line feed in a request must not start a trace line of its own.
        EXPECT_EQ(other.post("/dev/write.xml", "1=K\nV&x\ny").status, 200u);
        const std::string traced = server.server->standardError();
        EXPECT_THAT(traced, HasSubstr("write: [1]=K\\x0AV\n"));
        EXPECT_THAT(traced, HasSubstr("write without value: x\\x0Ay\n"));
        EXPECT_THAT(traced, Not(HasSubstr("\nV\n")));
    }
}

// A value that does not convert is answered once, with the server-error page, and the
// connection goes on with the next request.
TEST_F(MeasureService, UnconvertibleWriteValueGetsOneServerErrorPage)
{
    const HttpReply failed = client.get("/dev/write.xml?2=abc");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.header("Content-Type"), "text/html");
    EXPECT_THAT(failed.body, Not(HasSubstr("xmeasure")));

    const HttpReply next = client.get("/dev/update.xml?2");
    EXPECT_EQ(next.status, 200u);
    EXPECT_EQ(bodyOf(next.body), R"(<update><data id="2">42</data></update></xmeasure>)");
}

// While the device is silent the replies say so and carry no values; every request tries to
// connect again, and the device is back as soon as it answers.
TEST_F(MeasureService, SilentDeviceIsReportedAndReconnected)
{
    const std::string connected =
        escaped(head) + statusPattern("connected", server.emulator.path()) + escaped(idleRecorder) + ".*";
    const std::string disconnected =
        escaped(head) + statusPattern("disconnected", server.emulator.path()) + escaped(idleRecorder + "</xmeasure>");
    const std::string values = R"(<update><data id="2">42</data></update></xmeasure>)";
    ASSERT_EQ(bodyOf(client.get("/dev/update.xml?2").body), values);

    server.emulator.pause();
    // The link gives up after a few time-outs; until then replies may still show the last
    // values, but never a connected device without them.
    bool lost = false;
    for (int i = 0; i < 4 && !lost; ++i) {
        const HttpReply reply = client.get("/dev/update.xml?2");
        EXPECT_EQ(reply.status, 200u);
        lost = std::regex_match(reply.body, std::regex(disconnected));
        if (!lost) {
            EXPECT_THAT(reply.body, MatchesRegex(connected));
            EXPECT_EQ(bodyOf(reply.body), values);
        }
    }
    ASSERT_TRUE(lost);
    const std::string unable = "********* Unable to connected *********";
    const int failedAttempts = countOf(server.server->standardOutput(), unable);
    EXPECT_THAT(client.get("/dev/structure.xml").body, MatchesRegex(disconnected));
    EXPECT_THAT(bodyOf(client.get("/dev/lookup.xml?:$DEVICE:CNT").body), "</xmeasure>");
    EXPECT_EQ(countOf(server.server->standardOutput(), unable), failedAttempts + 2);
    EXPECT_THAT(server.server->standardError(),
                HasSubstr("*** Lookup Request\n    :$DEVICE:CNT\n  * Not connected!\n"));

    // Back as soon as it answers in time, which a starved emulator may take a few requests to do.
    server.emulator.resume();
    HttpReply back;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        back = client.get("/dev/update.xml?2");
    } while (bodyOf(back.body) != values && std::chrono::steady_clock::now() < deadline);
    EXPECT_THAT(back.body, MatchesRegex(connected));
    EXPECT_EQ(bodyOf(back.body), values);
}

// Clients at once: the device lock serialises them, so every reply is whole and right and
// every frame on the line arrives intact.
TEST(MeasureServiceClients, SeveralAtOnceDoNotInterleave)
{
    ScratchDir folder;
    const boost::filesystem::path log = folder.path() / "frames.log";
    MeasureServer server({"--log", log.string(), "--device", systemDeviceFile()});

    struct Owned {
        int id;
        std::string (*value)(int round);
    };
    const Owned owned[] = {
        {3, [](int round) { return std::to_string(3000 + round); }},
        {7, [](int round) { return std::to_string(round) + " " + std::to_string(round + 1); }},
        {8, [](int round) { return std::to_string(123456789012LL + round); }},
        {9, [](int round) { return std::to_string(-round); }},
        {11, [](int round) { return "label-" + std::to_string(round); }},
        {12,
         [](int round) {
             char hex[9];
             std::snprintf(hex, sizeof hex, "%08x", 0xa0b0c000u + static_cast<unsigned>(round));
             return std::string(hex);
         }},
    };
    const std::regex wholeUpdate(escaped(head) + statusPattern("connected", server.emulator.path()) +
                                 escaped(idleRecorder) +
                                 R"(<update>(<data id="[0-9]+">[^<]*</data>){12}</update></xmeasure>)");
    // A device that does not answer in time (an emulator starved of the processor) makes the
    // link time out and may make it give up; a round whose replies then show it is repeated.
    // Without such trouble on the trace every round must be right the first time.
    const auto linkTrouble = [&server] {
        const std::string err = server.server->standardError();
        return countOf(err, "KTPROT_RX_TIMEOUT") + countOf(err + server.server->standardOutput(), "to many errors");
    };
    constexpr int repeatsAfterTrouble = 3;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (const Owned& item : owned) {
        clients.emplace_back([&, item] {
            try {
                HttpClient client = server.client();
                const std::string id = std::to_string(item.id);
                for (int round = 0; round < 12; ++round) {
                    const std::string value = item.value(round);
                    const std::string element = "<data id=\"" + id + "\">" + value + "</data>";
                    for (int repeat = 0;; ++repeat) {
                        const int troubleBefore = linkTrouble();
                        // In the body, where an array's blanks may stand as they are.
                        const HttpReply written = client.post("/dev/write.xml", id + "=" + value);
                        const HttpReply all = client.get("/dev/update.xml?1&2&3&4&5&6&7&8&9&10&11&12");
                        if (written.status == 200 &&
                            bodyOf(written.body) == "<write>" + element + "</write></xmeasure>" &&
                            std::regex_match(all.body, wholeUpdate) && all.body.find(element) != std::string::npos)
                            break;
                        if (linkTrouble() == troubleBefore || repeat == repeatsAfterTrouble) {
                            ADD_FAILURE() << "item " << id << ", round " << round << ":\n"
                                          << written.body << '\n'
                                          << all.body;
                            ++failures;
                            break;
                        }
                    }
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << "client of item " << item.id << ": " << e.what();
                ++failures;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(failures.load(), 0);
    // One more exchange: once it is answered, the emulator has logged every frame before it.
    EXPECT_EQ(server.client().get("/dev/update.xml?1").status, 200u);

    // On a starved machine a reply may miss its time-out: the retry's answer then comes to
    // the next request, which the host answers with the empty frame (it carries no CRC) and
    // goes on listening. Any other frame carries a CRC that holds. The host's purge after a
    // failed exchange may discard frames the device has not read yet, empty ones too.
    const kvel3emu::Bytes emptyFrame = {0x10, 0x02, 0x10, 0x03};
    const std::vector<kvel3emu::Frame> frames = loggedFrames(log);
    EXPECT_GT(frames.size(), 144u);
    int emptyFrames = 0;
    for (const kvel3emu::Frame& frame : frames) {
        if (frame.wire == emptyFrame)
            ++emptyFrames;
        else
            EXPECT_TRUE(frame.crcOk()) << kvel3emu::hexText(frame.wire);
    }
    EXPECT_LE(emptyFrames, countOf(server.server->standardError(), "transmitEmptyFrame()"));
}

// With a slow device and many update requests waiting for it, they wait for their turn
// without holding the server's workers: a static page is served while most of them still wait.
TEST(MeasureServiceClients, ASlowDeviceKeepsOneWorkerAndStaticFilesGoOn)
{
    MeasureServer server({"--late", "30"}, "[services/www]\nservice=FileService\ndirectory=www\n");
    ASSERT_EQ(server.client().get("/dev/update.xml?1").status, 200u); // connected

    constexpr int waiting = 40;
    std::atomic<int> answered{0};
    std::atomic<int> sent{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < waiting; ++i) {
        clients.emplace_back([&] {
            try {
                HttpClient client = server.client();
                client.sendRaw("GET /dev/update.xml?1&2 HTTP/1.1\r\nHost: localhost\r\n\r\n");
                ++sent;
                if (client.read().status == 200)
                    ++answered;
            } catch (const std::exception& e) {
                ++sent;
                ADD_FAILURE() << e.what();
            }
        });
    }
    // Every update is on its way before the page is asked for; together they take more than
    // a second to answer.
    while (sent < waiting)
        std::this_thread::yield();
    const int answeredBeforePage = answered;
    const HttpReply page = server.client().get("/www/page.html");
    const int answeredMeanwhile = answered - answeredBeforePage;
    EXPECT_EQ(page.body, "static page");
    // Waiting for a worker, the page would come after nearly all of the updates still waiting;
    // served beside them, it comes while most of them still wait, however slow the machine.
    const int stillWaiting = waiting - answeredBeforePage;
    EXPECT_LE(answeredMeanwhile, stillWaiting / 2) << answeredBeforePage << " were answered before";
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(answered.load(), waiting);
}

// The service's own options never fail the start-up, not even a log folder that cannot be
// made; an option that neither the service nor the static files know does.
TEST(MeasureServiceOptions, OwnOptionsNeverFailOthersEndTheRun)
{
    {
        MeasureServer server({},
                             "allow_device_change=true\naccept_devices=/dev/pts/.*\nlogfile_path=/proc/none/logs\n");
        HttpClient client = server.client();
        EXPECT_EQ(bodyOf(client.get("/dev/update.xml?2").body),
                  R"(<update><data id="2">42</data></update></xmeasure>)");
        const std::string out = server.server->standardOutput();
        EXPECT_THAT(out,
                    HasSubstr("*** setOption(\"logfile_path\", \"/proc/none/logs\") - START\n*** setOption() - END\n"));
        EXPECT_THAT(server.server->standardError(), HasSubstr("/proc/none"));
    }
    Sandbox sandbox;
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", "[basic]\nport=" + std::to_string(freePort()) +
                                                             "\n[services/dev]\nservice=MeasureService\nbogus=1\n");
    ServerProcess server(ServerProcess::serverBinary(), {"-c"}, sandbox.environment(), sandbox.root());
    EXPECT_EQ(server.wait(), 1);
    EXPECT_THAT(server.standardError(), HasSubstr("FATAL PionWebServer Option not recognized by web service: bogus"));
    const std::string bogus = "*** setOption(\"bogus\", \"1\") - START\n";
    EXPECT_THAT(server.standardOutput(), HasSubstr(bogus));
    EXPECT_THAT(server.standardOutput(), Not(HasSubstr(bogus + "*** setOption() - END")));
}
