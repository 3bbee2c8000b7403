#include "tests/support/HttpClient.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testing::HasSubstr;

struct SwitchCase {
    std::vector<std::string> arguments;
    bool console;

    friend void PrintTo(const SwitchCase& c, std::ostream* out)
    {
        for (const std::string& argument : c.arguments)
            *out << '"' << argument << "\" ";
    }
};

class CommandLineSwitch : public testing::TestWithParam<SwitchCase> {};

// A console run ends by itself here, on an error: its only service names no plug-in.
TEST_P(CommandLineSwitch, SelectsConsoleOrService)
{
    Sandbox sandbox;
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                      "[basic]\nport=" + std::to_string(freePort()) + "\n[services/x]\nservice=NoSuchService\n");
    ServerProcess server(ServerProcess::serverBinary(), GetParam().arguments, sandbox.environment(), sandbox.root());
    const int code = server.wait();
    if (GetParam().console) {
        EXPECT_EQ(code, 1);
        EXPECT_THAT(server.standardError(), HasSubstr("END5"));
    } else {
        EXPECT_EQ(code, ENOTCONN);
        EXPECT_EQ(server.standardError(), ServerProcess::serverBinary() +
                                              ": unable to start as service, rc: " + std::to_string(ENOTCONN) + "\n\n");
        EXPECT_TRUE(sandbox.events().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineSwitch,
    testing::Values(SwitchCase{{"-c"}, true}, SwitchCase{{"-C"}, true}, SwitchCase{{"-console"}, true},
                    SwitchCase{{"-cx"}, true}, SwitchCase{{"-q"}, true}, SwitchCase{{"--help"}, true},
                    SwitchCase{{"x", "-n"}, true}, SwitchCase{{"-c", "-Q"}, true}, SwitchCase{{}, false},
                    SwitchCase{{"-"}, false}, SwitchCase{{"-Q"}, false}, SwitchCase{{"--HELP"}, false},
                    SwitchCase{{"-h"}, false}, SwitchCase{{"-nx"}, false}, SwitchCase{{"x", "c"}, false}),
    [](const testing::TestParamInfo<SwitchCase>& param) {
        std::string name = param.param.console ? "Console" : "Service";
        for (const std::string& argument : param.param.arguments) {
            name += "_";
            for (char c : argument)
                name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : c == '-' ? "D" : "X";
        }
        return name + "_" + std::to_string(param.index);
    });

// The service manager's end of the notification socket.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind " + path);
    }
    ~NotifySocket() { ::close(fd_); }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // The next message, or an empty text when none comes within the wait.
    std::string next(std::chrono::milliseconds wait = std::chrono::minutes(1)) const
    {
        pollfd watched{fd_, POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(wait.count())) != 1)
            return std::string();
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
    }

private:
    std::string path_;
    int fd_ = -1;
};

// A service manager that cannot be reached is no service manager.
TEST(ServiceMode, UnreachableManagerFailsTheStart)
{
    Sandbox sandbox;
    auto env = sandbox.environment();
    env["NOTIFY_SOCKET"] = (sandbox.root() / "no-such-socket").string();
    ServerProcess server(ServerProcess::serverBinary(), {}, env, sandbox.root());
    const int code = server.wait();
    EXPECT_GT(code, 0);
    EXPECT_EQ(server.standardError(),
              ServerProcess::serverBinary() + ": unable to start as service, rc: " + std::to_string(code) + "\n\n");
}

// A stop that comes while the server is still starting is answered with stop pending at once
// and ends the run when it reaches its wait. The start is held where it reads its
// configuration: server.ini is a pipe that gets its text only after the stop.
TEST(ServiceMode, StopWhileStartingEndsTheRun)
{
    Sandbox sandbox;
    ASSERT_EQ(::mkfifo(sandbox.iniFile().c_str(), 0600), 0);
    // Both ends at once, so that opening waits for nobody; the server's reading ends when this
    // end is closed, and the server does not inherit it.
    const int held = ::open(sandbox.iniFile().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string socketPath = (sandbox.root() / "notify").string();
    NotifySocket manager(socketPath);
    auto env = sandbox.environment();
    env["NOTIFY_SOCKET"] = socketPath;
    ServerProcess server(ServerProcess::serverBinary(), {}, env, sandbox.root());

    EXPECT_THAT(manager.next(), HasSubstr("STATUS=starting"));
    // The run loop has begun, so the control handler is in place.
    EXPECT_TRUE(server.waitForError("KVEL3 Server started"));
    server.signal(SIGTERM);
    EXPECT_THAT(manager.next(), HasSubstr("STOPPING=1"));
    const std::string ini = "[basic]\nport=" + std::to_string(freePort()) + "\n";
    EXPECT_EQ(::write(held, ini.data(), ini.size()), static_cast<ssize_t>(ini.size()));
    ::close(held);

    EXPECT_EQ(server.wait(), 0);
    const std::string err = server.standardError();
    EXPECT_THAT(err, HasSubstr("END2"));
    EXPECT_THAT(err, HasSubstr("END5"));
    EXPECT_THAT(err, testing::Not(HasSubstr("END3")));
}

// A service that cannot bind its port never reports ready, so that its start fails, and ends
// with exit status 1 and the reason last on standard error.
TEST(ServiceMode, TakenPortIsNeverReportedReady)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    boost::asio::io_context io;
    const boost::asio::ip::tcp::acceptor other(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), port));
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", "[basic]\nport=" + std::to_string(port) + "\n");
    const std::string socketPath = (sandbox.root() / "notify").string();
    NotifySocket manager(socketPath);
    auto env = sandbox.environment();
    env["NOTIFY_SOCKET"] = socketPath;
    ServerProcess server(ServerProcess::serverBinary(), {}, env, sandbox.root());

    EXPECT_EQ(server.wait(), 1);
    std::vector<std::string> reports;
    for (std::string report = manager.next(std::chrono::milliseconds(0)); !report.empty();
         report = manager.next(std::chrono::milliseconds(0)))
        reports.push_back(report);
    EXPECT_THAT(reports, testing::ElementsAre("STATUS=starting", "STATUS=stopped"));
    const std::vector<std::string> lines = linesOf(server.standardError());
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), testing::MatchesRegex("kvel3host ended on an error: .*Address already in use"));
}

TEST(ServiceMode, ReportsStatesToTheServiceManager)
{
    Sandbox sandbox;
    const unsigned short port = freePort();
    sandbox.writeFile("appdata/ombrel/kvel3/server.ini", "[basic]\nport=" + std::to_string(port) +
                                                             "\n[services/www]\nservice=FileService\ndirectory=www\n");
    sandbox.writeFile("appdata/ombrel/kvel3/www/index.html", "service page");
    const std::string socketPath = (sandbox.root() / "notify").string();
    NotifySocket manager(socketPath);
    auto env = sandbox.environment();
    env["NOTIFY_SOCKET"] = socketPath;
    ServerProcess server(ServerProcess::serverBinary(), {}, env, sandbox.root());

    EXPECT_THAT(manager.next(), HasSubstr("STATUS=starting"));
    EXPECT_THAT(manager.next(), HasSubstr("READY=1"));
    // Ready means serving: the first request after the report is answered.
    const auto page = httpGet(port, "/www/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body, "service page");

    // Any control other than stop is answered with the running state.
    server.signal(SIGHUP);
    EXPECT_THAT(manager.next(), HasSubstr("READY=1"));
    ASSERT_TRUE(httpGet(port, "/www/index.html"));

    server.signal(SIGTERM);
    EXPECT_THAT(manager.next(), HasSubstr("STOPPING=1"));
    EXPECT_THAT(manager.next(), HasSubstr("STATUS=stopped"));
    EXPECT_EQ(server.wait(), 0);
    EXPECT_THAT(server.standardError(), HasSubstr("END5"));
    EXPECT_THAT(sandbox.events(), testing::ElementsAre("information\tVentaro III\t1\t16\tVentaro III server started",
                                                       "information\tVentaro III\t1\t16\tVentaro III server ended"));
}

} // namespace
