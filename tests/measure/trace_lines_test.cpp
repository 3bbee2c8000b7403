// The server's trace while clients of every service and a recording run at once: every line
// on standard output and standard error is one of the forms the server writes, so no line
// holds a piece of another.

#include "MeasureServer.h"
#include "RecorderWait.h"
#include "tests/support/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Parameters as this test sends them (passwords masked): no blank, quote or parenthesis, so
// that the head of another line cannot pass for a part of them.
const std::string parameters = "[0-9A-Za-z=&:$,.%_*+-]*";
const std::string hex = "([0-9a-f]{2}|\\*\\*)";

// Every form of line that this run can write, on either stream.
const std::vector<std::string> lineForms = {
    // start and stop of the server
    R"(Serial device [\w/]+ = \w+)",
    R"(/[\w./-]+)", // the configuration folder
    R"(\*{24} [#A-Z0-9]+ \*{23} )",
    R"(\* (KVEL3 Server started|Config file opened|Init port))",
    R"(\*\*\* Resource: '/\w+' service: '\*\*\*\w+\*\*\*')",
    R"(    Parameter: '\w+' value: '\S+')",
    R"(\*\*\* ~?\w+Service\(\))",
    R"(\*\*\* setOption\("\w+", "\S*"\) - START)",
    R"(\*\*\* (setOption\(\) - END|START|STOP))",
    R"(device disconnected)",
    R"([0-9]+ (DEBUG|INFO|WARN|ERROR|FATAL) [\w.]+ [^*]*)", // the web server's own lines
    // the device's connection and initialisation
    R"(Device::connect\("\S+"\))",
    R"(Device::connect\(\)( - initialize\(\))?)",
    R"(serialInterface::createByName\(\) - successfull fd = [0-9]+)",
    R"(serialInterface::~serialInterface\(\) - (resetting CommState|destroying fd = [0-9]+))",
    R"(getMacAddress\(\) - no network adapter found)",
    R"(ser opened|handling initial updates|\* connecting finished|~Device\(\))",
    R"(Device::initialize\(\)( - (trying to login with MAC|updating login status|finished))?)",
    R"(Device::initialize\(\) - MAC login (not )?successful)",
    R"(Device::initialize\(\) - (readStrings|readConfiguration)\(\)( #[0-9]+( last)?)?)",
    R"(MAC: \*\*(:\*\*){5})",
    R"(LOGIN \(0x[0-9a-f]+\): \*\*(:\*\*){7})",
    R"(\*{29})",
    R"()",
    R"(( {2})*DIR [^ ]+)", // the decoded description
    R"(( {2})*[0-9]+ :[^ ]+\[[0-9]+\] [0-9]+)",
    R"(\*{9} (Device was connected|Unable to connected|ERROR|EXCEPTION) \*{9})",
    // the link, when a starved device answers late
    R"(KTPROT_RX_TIMEOUT [AB]|KTPROT_RX_ERROR|transmitEmptyFrame\(\))",
    R"(check_frame (rx size to small|crc error|txseq!=rxseq))",
    R"( {12}[0-9]+![=][0-9]+)",
    R"(doTxRx\(\) (tx error|rx error|check rx error|old seq -> restart Rx))",
    R"(last [TR]x packet was:)",
    "(" + hex + " )+",
    R"((readValues )?(tx error|rx error|check rx error))",
    R"(ping with [0-9]+ bytes finished successfully)",
    R"(Device::\w+\(\) - disconnected|error( #[0-9]+)?(: [^*"]*)?)",
    R"(\*{25})",
    // the measurement service
    R"(\*\*\* (GET|POST)-REQUEST for "/(dev|tools)/[\w./]+"( QueryString: )" + parameters + R"()?( Content: )" +
        parameters + R"( length: [0-9]+ Content-Type: [\w/.+-]+)?)",
    R"(write: \[[0-9]+\]=)" + parameters,
    R"(write without value: )" + parameters,
    R"(Error hex data write: size should be [0-9]+ is [0-9]+)",
    R"(Array write size mismatch)",
    R"(WRITE REQUEST [0-9]+ -?[0-9]+)",
    R"((action|password) = [\w*]+)",
    R"(\*\*\* Lookup Request|    :[\w:$]+|  \* Not connected!)",
    R"(interrupted by exception)",
    // a login reconnects the device, which ends the recording
    R"(Recorder: the device on /[\w/]+ was disconnected, the recording in /[\w/.-]+ ends after [0-9]+ rows)",
    // the configuration service
    R"(\*\*\* GET-REQUEST for /config)",
    R"(    QueryString:)",
    R"(\*\*\*\* (PORT|DEV) [\w/]+ [\w/]+)",
};

// The lines of text that are none of the forms.
std::vector<std::string> strangeLines(const std::string& text)
{
    std::string alternatives;
    for (const std::string& form : lineForms)
        alternatives += (alternatives.empty() ? "(" : "|(") + form + ")";
    const std::regex known(alternatives);
    std::vector<std::string> strange;
    for (const std::string& line : linesOf(text)) {
        if (!std::regex_match(line, known))
            strange.push_back(line);
    }
    return strange;
}

// Runs each client on a thread of its own and a connection of its own, `rounds` times.
void runClients(unsigned short port, const std::vector<std::function<void(HttpClient&)>>& clients, int rounds)
{
    std::vector<std::thread> threads;
    for (const auto& client : clients) {
        threads.emplace_back([&client, port, rounds] {
            try {
                HttpClient connection(port);
                for (int round = 0; round < rounds; ++round)
                    client(connection);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "client: " << e.what();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

void expectOnlyKnownLines(const char* stream, const std::string& text)
{
    const std::vector<std::string> strange = strangeLines(text);
    std::string shown;
    for (std::size_t i = 0; i < strange.size() && i < 20; ++i)
        shown += "[" + strange[i] + "]\n";
    EXPECT_TRUE(strange.empty()) << strange.size() << " lines of " << stream << " are no trace line:\n" << shown;
}

} // namespace

TEST(TraceLines, ClientsOfEveryServiceAndARecordingAtOnceLeaveOnlyWholeLines)
{
    MeasureServer server({"--device", systemDeviceFile()},
                         "[services/tools]\nservice=ToolService\n[services/config]\nservice=ConfigService\n");
    HttpClient control = server.client();
    ASSERT_EQ(control.get("/dev/logger.xml?action=start&interval=5&samples=100000&1&3&4&7&9&12").status, 200u);

    constexpr int rounds = 40;
    std::atomic<int> toolRequests{0};
    const std::vector<std::function<void(HttpClient&)>> clients = {
        [](HttpClient& c) { c.get("/dev/update.xml?1&2&3&4&5&6&7&8&9&10&11&12&13"); },
        [](HttpClient& c) {
            c.get("/dev/structure.xml");
            c.get("/dev/device.xml");
            c.get("/dev/logger.xml");
            c.get("/dev/lookup.xml?:$DEVICE:$SYSTEM:UPTIME");
        },
        [](HttpClient& c) {
            c.post("/dev/write.xml", "9=-5&12=0a1b2c3d");
            c.get("/dev/write.xml?12=0a1b2c3d4e5f&7=1&x");
        },
        // A login connects the device anew: the longest run of device traces.
        [](HttpClient& c) { c.get("/dev/security.xml?action=login&password=secret"); },
        [&toolRequests](HttpClient& c) {
            c.get("/tools/polyfit.xml?1&0,1&1,3&2,5");
            c.get("/tools/polySVG.xml?40,20&0,0,4,8&polynomial=0,1,0.5&point=1,1");
            toolRequests += 2;
        },
        [](HttpClient& c) { c.get("/config"); },
        // Requests that fail: a file that is not there, a value that does not convert, no HTTP.
        [&server](HttpClient& c) {
            c.get("/dev/nothing.html");
            c.get("/dev/write.xml?9=abc");
            HttpClient raw(server.port);
            raw.sendRaw("NOT HTTP\r\n\r\n");
            raw.readToEnd();
        },
    };
    runClients(server.port, clients, rounds);

    ASSERT_EQ(control.get("/dev/logger.xml?action=stop").status, 200u);
    waitUntilIdle(control);

    const std::string out = server.server->standardOutput();
    const std::string err = server.server->standardError();
    expectOnlyKnownLines("standard output", out);
    expectOnlyKnownLines("standard error", err);
    // Each tool request is one line of its own.
    EXPECT_EQ(countOf(err, "*** GET-REQUEST for \"/tools/"), toolRequests.load());
}
