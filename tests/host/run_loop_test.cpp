/*
 * Runs the built server as a child process in a scratch folder and checks its run loop from
 * outside: what it serves over HTTP, the marker lines it writes to standard error in start and
 * shutdown order, its exit status and the event-log lines it records. Parameterized suites cover
 * each console signal that stops it and each configuration it refuses. Single tests cover a run
 * without a configuration, the option order a measurement service receives, restarts through the
 * probe service and cleanup at start. Each test has its own sandbox, and most use their own free
 * port.
 */
#include "tests/support/HttpClient.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

#include "movra/config/ini_config_backend.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

// Event-log lines are tab-separated: a level, a source, two numbers and then the message, and the
// tests compare them whole.
const std::string started = "information\tVentaro III\t1\t16\tVentaro III server started";
const std::string ended = "information\tVentaro III\t1\t16\tVentaro III server ended";

// The trailing blank is part of the marker line, which linesInOrder must match exactly.
std::string marker(const std::string& tag)
{
    return "************************ " + tag + " *********************** ";
}

// True when every one of wanted is a line of text, in this order.
bool linesInOrder(const std::string& text, const std::vector<std::string>& wanted)
{
    // A greedy match of wanted as a subsequence of the lines, so other lines may lie between. A
    // repeated entry such as marker("#2") needs its own later line. For lines a, x, a, b and
    // wanted {a, b}, next reaches 1 at the first a and 2 at b, so the result is true. An empty
    // wanted always gives true.
    std::size_t next = 0;
    for (const std::string& line : linesOf(text)) {
        if (next < wanted.size() && line == wanted[next])
            ++next;
    }
    return next == wanted.size();
}

// The parameter is the signal number sent to stop the server.
class ConsoleStop : public testing::TestWithParam<int> {};

// Each of the four signals of a console ends the wait; the server then ends in order.
TEST_P(ConsoleStop, ServesUntilTheSignalAndEndsInOrder)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    // Both paths are absolute. The relative directory www is completed against base, while the
    // absolute pages folder is used as it stands, as the expected Parameter lines show.
    const std::string base = (sandbox.root() / "base").string();
    const std::string pages = (sandbox.root() / "pages").string();
    // Setting ssl_pem_file makes the server log the SSL ERROR line checked below, yet it still
    // serves and exits with 0.
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                      "[basic]\nport=" + std::to_string(port) + "\nbase_path=" + base +
                          "\nssl_pem_file=server.pem\n[services/www]\nservice=FileService\ndirectory=www\n" +
                          "[services/abs]\nservice=FileService\ndirectory=" + pages + "\n");
    sandbox.writeFile("base/www/index.html", "hello");
    sandbox.writeFile("pages/index.html", "absolute");
    ServerProcess server(ServerProcess::serverBinary(), {"-c"}, sandbox.environment(), sandbox.root());

    const auto page = waitForBody(server, port, "/www/index.html", "hello");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "hello");
    const auto other = httpGet(port, "/abs/index.html");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "absolute");
    server.signal(GetParam());
    EXPECT_EQ(server.wait(), 0);

    const std::string err = server.standardError();
    // Services come in ascending name order, /abs before /www, and each is preceded by its own
    // marker("#2"), so that marker is listed twice.
    EXPECT_TRUE(linesInOrder(err, {"* KVEL3 Server started", "* Config file opened", "* Init port", marker("A"),
                                   marker("B"), marker("C"), marker("D"), marker("#1"), marker("#2"),
                                   "*** Resource: '/abs' service: '***FileService***'",
                                   "    Parameter: 'directory' value: '" + pages + "'", marker("#2"),
                                   "*** Resource: '/www' service: '***FileService***'",
                                   "    Parameter: 'directory' value: '" + base + "/www'", marker("#4"), marker("END1"),
                                   marker("END2"), marker("END4"), marker("END5")}))
        << err;
    // END3 appears in the refused runs below, but not in a run stopped by a signal.
    EXPECT_THAT(err, Not(HasSubstr("END3")));
    EXPECT_THAT(linesOf(err), testing::Contains(MatchesRegex("[0-9]+ ERROR PionWebServer SSL support is not enabled")));
    EXPECT_TRUE(linesInOrder(server.standardOutput(),
                             {"Serial device /dev/ttyUSB0 = ttyUSB0", sandbox.configFolder().string(), base}))
        << server.standardOutput();
    EXPECT_THAT(sandbox.events(), ElementsAre(started, ended));
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleStop, testing::Values(SIGINT, SIGQUIT, SIGHUP, SIGTERM),
                         [](const testing::TestParamInfo<int>& param) {
                             // sigabbrev_np gives the name without its SIG prefix, so the
                             // instances are named INT, QUIT, HUP and TERM.
                             return std::string(sigabbrev_np(param.param));
                         });

struct Refusal {
    // Lets gtest print a case by its name instead of its raw bytes.
    friend void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

    const char* name;
    std::string ini;   // after the [basic] section with the port
    std::string fatal; // regular expression for the message of the FATAL line
    bool portTaken;    // something else listens on the configured port
};

class RefusedConfiguration : public testing::TestWithParam<Refusal> {};

// A configuration that cannot be served ends the run in order, with the failure reported, its
// reason as the last line on standard error and exit status 1.
TEST_P(RefusedConfiguration, EndsTheRunInOrder)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    boost::asio::io_context io;
    // Without portTaken the acceptor stays closed. With it, the port is held for the whole test,
    // so the server's bind fails.
    boost::asio::ip::tcp::acceptor other(io);
    if (GetParam().portTaken)
        other = boost::asio::ip::tcp::acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), port));
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                      "[basic]\nport=" + std::to_string(port) + "\n" + GetParam().ini);
    ServerProcess server(ServerProcess::serverBinary(), {"-c"}, sandbox.environment(), sandbox.root());
    EXPECT_EQ(server.wait(), 1);

    const std::string err = server.standardError();
    // The failure path writes END3 instead of END1, followed by the same END4 and END5 as a normal
    // end.
    EXPECT_TRUE(linesInOrder(err, {marker("END3"), marker("END4"), marker("END5")})) << err;
    EXPECT_THAT(err, Not(HasSubstr("END1")));
    EXPECT_THAT(linesOf(err), testing::Contains(MatchesRegex("[0-9]+ FATAL PionWebServer " + GetParam().fatal)));
    ASSERT_FALSE(linesOf(err).empty());
    EXPECT_THAT(linesOf(err).back(), MatchesRegex("kvel3host ended on an error: " + GetParam().fatal));
    const auto events = sandbox.events();
    // There are exactly three events: the start, the failure at error level with the fatal
    // message, and the end.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], started);
    EXPECT_THAT(events[1], MatchesRegex("error\tVentaro III\t1\t16\t" + GetParam().fatal));
    EXPECT_EQ(events[2], ended);
}

// Each fatal is a regular expression, so ".*missing" allows the completed path before the folder
// name. The port cases add a second [basic] section, and the port reported is the later value, for
// example '80x'. PortWithBlank shows that a trailing blank is kept and refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedConfiguration,
    testing::Values(
        Refusal{"UnknownService", "[services/x]\nservice=NoSuchService\n",
                "No plug-in registered under the name: NoSuchService", false},
        Refusal{"MissingServiceKey", "[services/x]\ndirectory=www\n", "No plug-in registered under the name: ", false},
        Refusal{"RejectedOption", "[services/x]\nservice=FileService\ndirectory=missing\n",
                "Web service directory not found: .*missing", false},
        Refusal{"PortNotANumber", "[basic]\nport=80x\n", "basic/port is not a whole decimal number: '80x'", false},
        Refusal{"PortWithBlank", "[basic]\nport=8081 \n", "basic/port is not a whole decimal number: '8081 '", false},
        Refusal{"PortTaken", "", ".*Address already in use", true},
        Refusal{"PortAboveRange", "[basic]\nport=84001\n", "basic/port is not a port number from 1 to 65535: '84001'",
                false},
        Refusal{"PortZero", "[basic]\nport=0\n", "basic/port is not a port number from 1 to 65535: '0'", false},
        Refusal{"PortNegative", "[basic]\nport=-80\n", "basic/port is not a port number from 1 to 65535: '-80'", false},
        Refusal{"RelativeBasePath", "base_path=relative\n[services/x]\nservice=FileService\ndirectory=www\n",
                "cannot complete 'www': the base path 'relative' is not absolute", false}),
    [](const testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

bool portIsFree(unsigned short port)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io);
    boost::system::error_code error;
    acceptor.open(boost::asio::ip::tcp::v4(), error);
    acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), error);
    acceptor.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), port), error);
    // The answer rests on bind, the last call to set error. reuse_address lets a port held only by
    // closed connections in TIME_WAIT count as free.
    return !error;
}

// Without server.ini the server listens on port 8080 with nothing bound; without serial ports
// the listing fails and is reported, and the run goes on.
TEST(RunLoop, WithoutConfigurationServesNothingOnPort8080)
{
    // Port 8080 is fixed, so the test is skipped rather than failed when something else holds it.
    if (!portIsFree(8080))
        GTEST_SKIP() << "port 8080 is in use";
    Sandbox sandbox;
    // With no serial port under the fake sysfs, the listing fails. This gives the EXCEPTION line
    // on standard output and an error event logged before the start event.
    sandbox.removeSerialPorts();
    ServerProcess server(ServerProcess::serverBinary(), {"-n"}, sandbox.environment(), sandbox.root());
    // Polling starts only after marker #4, and the loop ends on a reply or when the server exits.
    ASSERT_TRUE(server.waitForError(marker("#4")));
    std::optional<HttpReply> reply;
    while (!reply && server.running()) {
        reply = httpGet(8080, "/index.html");
        if (!reply)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Another program may bind 8080 between portIsFree and the server's own bind. The server's
    // "Unable to bind" message tells that race apart from a real failure.
    if (!reply && server.standardError().find("Unable to bind") != std::string::npos)
        GTEST_SKIP() << "port 8080 was taken meanwhile";
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    server.signal(SIGINT);
    EXPECT_EQ(server.wait(), 0);

    EXPECT_THAT(server.standardOutput(), HasSubstr("**** EXCEPTION: "));
    EXPECT_THAT(server.standardError(), Not(HasSubstr(marker("#2"))));
    const auto events = sandbox.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_THAT(events[0], testing::StartsWith("error\tVentaro III\t1\t16\t"));
    EXPECT_EQ(events[1], started);
    EXPECT_EQ(events[2], ended);
    // Defaults are never written back.
    EXPECT_FALSE(boost::filesystem::exists(sandbox.iniFile()));
}

// A measurement service gets the log-file path first (by default the base path followed by
// "/logfiles"), then the keys of its entry, so that its own logfile_path wins. Only `file` and
// `directory` values are completed against the base path, and an empty one stays empty.
TEST(RunLoop, MeasureServiceGetsTheLogfilePathFirst)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    sandbox.writeFile(
        "appdata/ombrel/kvel3/server.ini",
        "[basic]\nport=" + std::to_string(port) +
            "\n[services/device1]\nservice=MeasureService\ndevice=ttyUSB0\nfile=conf/device.xml\n" +
            "directory=/srv/pages\nlogfile_path=logs\n[services/device2]\nservice=MeasureService\nfile=\n");
    // probeBinary registers the option recorder under the MeasureService name.
    ServerProcess server(ServerProcess::probeBinary(), {"-c"}, sandbox.environment(), sandbox.root());
    const std::string base = sandbox.configFolder().string();
    // The default log path builds on the base path, which here defaults to the configuration
    // folder.
    const std::string logfiles = base + "/logfiles";
    // The keys of an entry come in ascending order.
    const std::string expected = "logfile_path=" + logfiles + "\ndevice=ttyUSB0\ndirectory=/srv/pages\nfile=" + base +
                                 "/conf/device.xml\nlogfile_path=logs\n";
    const auto own = waitForBody(server, port, "/device1", expected);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->body, expected);
    const auto fromBasic = httpGet(port, "/device2");
    ASSERT_TRUE(fromBasic);
    EXPECT_EQ(fromBasic->body, "logfile_path=" + logfiles + "\nfile=\n");
    server.signal(SIGINT);
    EXPECT_EQ(server.wait(), 0);
}

// server.ini of a server on port with the restart probe at /probe and the pages of the folder
// www beside server.ini at /www.
std::string probeAndPages(unsigned short port)
{
    return "[basic]\nport=" + std::to_string(port) +
           "\n[services/probe]\nservice=RestartProbe\n[services/www]\nservice=FileService\ndirectory=www\n";
}

// A change of the configuration followed by a restart request rebuilds the server from the
// changed configuration, which is saved at the end.
TEST(RunLoop, RestartRebuildsFromTheChangedConfiguration)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", probeAndPages(port));
    sandbox.writeFile("appdata/ombrel/kvel3/www/page.txt", "first");
    sandbox.writeFile("appdata/ombrel/kvel3/www2/page.txt", "second");
    ServerProcess server(ServerProcess::probeBinary(), {"-c"}, sandbox.environment(), sandbox.root());

    auto page = waitForBody(server, port, "/www/page.txt", "first");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->body, "first");
    // The probe sets services/www/directory to www2 in the live configuration, answers, and then
    // asks for a restart.
    const auto answer = httpGet(port, "/probe?services/www/directory=www2");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "restarting");
    page = waitForBody(server, port, "/www/page.txt", "second");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "second");
    server.signal(SIGINT);
    EXPECT_EQ(server.wait(), 0);

    const std::string err = server.standardError();
    // There are two passes through the run loop: END1 and the serial listing appear once per pass,
    // and END4 only at the final end.
    EXPECT_EQ(countOf(err, marker("END1")), 2);
    EXPECT_EQ(countOf(err, marker("END4")), 1);
    EXPECT_EQ(countOf(server.standardOutput(), "Serial device /dev/ttyUSB0 = ttyUSB0"), 2);
    EXPECT_THAT(sandbox.events(), ElementsAre(started, started, ended));
    movra::config::IniConfigBackend saved(sandbox.iniFile());
    EXPECT_EQ(saved.getValue("services/www/directory"), "www2");
}

// A restart keeps the listening socket: a program that tries to take the port the moment it
// comes free never gets it, and the server serves on. A restart onto another port lets the
// old one go.
TEST(RunLoop, RestartKeepsTheListeningPort)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    const unsigned short next = freePort();
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", probeAndPages(port));
    sandbox.writeFile("appdata/ombrel/kvel3/www/page.txt", "page");
    ServerProcess server(ServerProcess::probeBinary(), {"-c"}, sandbox.environment(), sandbox.root());
    ASSERT_TRUE(waitForBody(server, port, "/www/page.txt", "page"));

    // What it takes, it holds; the connections that reach it are closed unanswered.
    std::atomic<bool> done{false};
    // taken ends the thief's first loop, and done, set by the test, ends both loops.
    std::atomic<bool> taken{false};
    std::thread thief([&] {
        boost::asio::io_context io;
        boost::asio::ip::tcp::acceptor acceptor(io);
        boost::system::error_code error;
        // Rebinds over and over with reuse_address, so it would win the port in any moment the
        // server lets it go.
        while (!done && !taken) {
            acceptor.close(error);
            acceptor.open(boost::asio::ip::tcp::v4(), error);
            acceptor.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true), error);
            acceptor.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), port), error);
            if (!error)
                acceptor.listen(boost::asio::socket_base::max_listen_connections, error);
            // error holds the bind result or, after a good bind, the listen result.
            taken = !error;
        }
        // If the port was never taken, the acceptor is not listening, so accept fails each time
        // and the loop only sleeps until done.
        acceptor.non_blocking(true, error);
        while (!done) {
            // Each accepted socket is destroyed at the end of its iteration, which closes the
            // connection unanswered.
            boost::asio::ip::tcp::socket caught(io);
            if (acceptor.accept(caught, error))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Each request sets a new value of basic/restarts, i on pass i, so every restart follows a
    // change of the configuration.
    const int restarts = 5;
    for (int i = 1; i <= restarts && !taken; ++i) {
        const auto answer = httpGet(port, "/probe?basic/restarts=" + std::to_string(i));
        // Marker #4 appears once at start and once per rebuild, so restart i is complete at its (i
        // + 1)th occurrence.
        const auto page = answer && server.waitForError(marker("#4"), i + 1)
                              ? waitForBody(server, port, "/www/page.txt", "page")
                              : std::nullopt;
        if (!page || page->body != "page") {
            ADD_FAILURE() << "no page after restart " << i;
            break;
        }
    }
    done = true;
    thief.join();
    EXPECT_FALSE(taken) << "another program took the port during a restart";
    EXPECT_THAT(server.standardError(), Not(HasSubstr("END3")));

    // Moves the server to next. After that rebuild, the old port must be free for anyone to bind.
    const auto moved = httpGet(port, "/probe?basic/port=" + std::to_string(next));
    ASSERT_TRUE(moved);
    const auto page = waitForBody(server, next, "/www/page.txt", "page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "page");
    EXPECT_TRUE(portIsFree(port));
    server.signal(SIGINT);
    EXPECT_EQ(server.wait(), 0);
}

// Temporary files that saves broken off by a kill left beside server.ini are removed at start.
TEST(RunLoop, StaleTemporaryFilesAreRemovedAtStart)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    // A child that exits at once gives the pid of an ended process, so the temporary file named
    // after it is a leftover rather than a save in progress.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // The name takes the form .server.ini.tmp<pid>-<n>, and its content stops mid-line as a
    // broken-off save would.
    const boost::filesystem::path stale = sandbox.configFolder() / (".server.ini.tmp" + std::to_string(ended) + "-0");
    sandbox.writeFile("appdata/ombrel/kvel3/" + stale.filename().string(), "[basic]\nport=");
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", "[basic]\nport=" + std::to_string(port) + "\n");
    ServerProcess server(ServerProcess::serverBinary(), {"-c"}, sandbox.environment(), sandbox.root());
    ASSERT_TRUE(server.waitForError(marker("#4")));
    EXPECT_FALSE(boost::filesystem::exists(stale));
    EXPECT_THAT(server.standardError(),
                HasSubstr("* Removed a temporary file of a broken-off save: " + stale.string() + "\n"));
    server.signal(SIGINT);
    EXPECT_EQ(server.wait(), 0);
}

// A quit is never withdrawn: a restart asked for with it builds the server once more, and that
// pass ends at its wait without a further request.
TEST(RunLoop, RestartAfterQuitBuildsOnceMoreAndEnds)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                      "[basic]\nport=" + std::to_string(port) + "\n[services/probe]\nservice=RestartProbe\n");
    ServerProcess server(ServerProcess::probeBinary(), {"-c"}, sandbox.environment(), sandbox.root());
    std::optional<HttpReply> answer;
    while (!answer && server.running()) {
        // quit asks for the shutdown and then for the restart; polling retries until the server
        // listens.
        answer = httpGet(port, "/probe?quit");
        if (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "restarting");
    // No signal is sent: the second pass ends at its wait on its own, with status 0.
    EXPECT_EQ(server.wait(), 0);

    const std::string err = server.standardError();
    // There are two builds (#4 and END2 twice) but a single final end (END5 once) and no failure
    // path.
    EXPECT_EQ(countOf(err, marker("#4")), 2);
    EXPECT_EQ(countOf(err, marker("END2")), 2);
    EXPECT_EQ(countOf(err, marker("END5")), 1);
    EXPECT_THAT(err, Not(HasSubstr("END3")));
    EXPECT_THAT(sandbox.events(), ElementsAre(started, started, ended));
}

} // namespace
