// The server binary against clients that open more connections than it has descriptors for:
// it neither spins nor floods its trace, keeps the limit that server.ini sets, and serves
// again when the connections are gone.
#include "tests/support/HttpClient.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A server with a static page at /www/index.html, its descriptors limited to `descriptors`.
struct LimitedServer {
    LimitedServer(int descriptors, const std::string& basic)
    {
        sandbox.writeFile("appdata/ombrel/kvel3/server.ini",
                          "[basic]\nport=" + std::to_string(port) + "\n" + basic +
                              "[services/www]\nservice=FileService\ndirectory=www\n");
        sandbox.writeFile("appdata/ombrel/kvel3/www/index.html", "hello");
        process = std::make_unique<ServerProcess>(
            "/bin/sh",
            std::vector<std::string>{"-c", "ulimit -n " + std::to_string(descriptors) + " && exec \"$0\" -c",
                                     ServerProcess::serverBinary()},
            sandbox.environment(), sandbox.root());
    }
    bool serves() { return waitForBody(*process, port, "/www/index.html", "hello").has_value(); }

    Sandbox sandbox;
    unsigned short port = freePort();
    std::unique_ptr<ServerProcess> process;
};

// Connections from `from` that the test holds open without a word.
std::vector<std::unique_ptr<HttpClient>> openConnections(unsigned short port, int count,
                                                         const std::string& from = "127.0.0.1")
{
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int i = 0; i < count; ++i)
        clients.push_back(std::make_unique<HttpClient>(port, from));
    return clients;
}

const std::string acceptFailed = "Accept failed: Too many open files";

TEST(ConnectionLimit, RunningOutOfDescriptorsIsReportedOncePerEpisodeAndServingResumes)
{
#ifdef KVEL3_SANITIZED
    // The sanitizers' runtime checks open pipes of their own; without descriptors they report
    // faults that are not there.
    GTEST_SKIP() << "needs a build without sanitizers";
#endif
    LimitedServer server(64, "");
    ASSERT_TRUE(server.serves()) << server.process->standardError();
    for (int episode = 1; episode <= 2; ++episode) {
        auto held = openConnections(server.port, 100);
        ASSERT_TRUE(server.process->waitForError(acceptFailed, episode)) << server.process->standardError();
        // An accept loop that spins would write thousands of lines meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(countOf(server.process->standardError(), acceptFailed), episode);
        held.clear();
        EXPECT_TRUE(server.serves());
        // Half a second without a failed accept ends the episode.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    server.process->signal(SIGINT);
    EXPECT_EQ(server.process->wait(), 0);
}

TEST(ConnectionLimit, OneClientHoldsAtMostHalfOfTheConfiguredConnections)
{
    LimitedServer server(64, "max_connections=20\n");
    ASSERT_TRUE(server.serves()) << server.process->standardError();
    auto held = openConnections(server.port, 100);
    ASSERT_TRUE(server.process->waitForError("Client 127.0.0.1 holds 10 connections"));

    HttpClient other(server.port, "127.0.0.2");
    other.sendRaw("GET /www/index.html HTTP/1.0\r\n\r\n");
    const std::string reply = other.readToEnd();
    EXPECT_EQ(reply.substr(reply.size() - 5), "hello") << reply;

    EXPECT_EQ(countOf(server.process->standardError(), "Accept failed"), 0);
    server.process->signal(SIGINT);
    EXPECT_EQ(server.process->wait(), 0);
}

// Uploads that trickle in far slower than any ordinary client sends give way at the limit once
// their first seconds are over, as idle connections do: they cannot keep every other client out
// for their whole body time.
TEST(ConnectionLimit, TricklingBodiesGiveWayToANewClient)
{
    LimitedServer server(256, "max_connections=20\n");
    ASSERT_TRUE(server.serves()) << server.process->standardError();
    std::vector<std::unique_ptr<HttpClient>> uploads;
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        for (auto& upload : openConnections(server.port, 10, from)) {
            upload->sendRaw("POST /www/upload HTTP/1.1\r\nContent-Length: 1000\r\n\r\nb");
            uploads.push_back(std::move(upload));
        }
    }
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    std::thread trickle([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // A byte every 3 s: each is in time for the stall limit, the body for its whole time.
        while (!stopped.wait_for(lock, std::chrono::seconds(3), [&] { return stop; })) {
            for (auto& upload : uploads) {
                try {
                    upload->sendRaw("b");
                } catch (const boost::system::system_error&) {
                    // given way
                }
            }
        }
    });
    ASSERT_TRUE(server.process->waitForError("Connection limit of 20 reached")) << server.process->standardError();

    HttpClient other(server.port, "127.0.0.4");
    other.sendRaw("GET /www/index.html HTTP/1.0\r\n\r\n");
    // Well within the whole body time of a minute that the uploads would otherwise hold.
    const bool heard = other.heardWithin(std::chrono::seconds(30));
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    stopped.notify_all();
    trickle.join();
    ASSERT_TRUE(heard);
    const std::string reply = other.readToEnd();
    EXPECT_EQ(reply.substr(reply.size() - 5), "hello") << reply;
    server.process->signal(SIGINT);
    EXPECT_EQ(server.process->wait(), 0);
}

TEST(ConnectionLimit, ALimitThatIsNotAPositiveWholeNumberEndsTheRun)
{
    for (const std::string value : {"many", "0", "-5"}) {
        LimitedServer server(64, "max_connections=" + value + "\n");
        EXPECT_EQ(server.process->wait(), 1);
        EXPECT_NE(server.process->standardError().find("basic/max_connections"), std::string::npos)
            << server.process->standardError();
    }
}

} // namespace
