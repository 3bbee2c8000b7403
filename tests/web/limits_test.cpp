// What one client, or many, cannot take from the others: connections, memory for bodies,
// worker threads; and requests whose end cannot be known.
#include "test_support.h"
#include "tests/support/WaitingRequests.h"

#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/WebServer.hpp"
#include "pion/net/WebService.hpp"
#include "pion/PionLogger.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace pion::net;
using namespace webtest;
using ::testing::EndsWith;
using ::testing::HasSubstr;

namespace {

// Answers "relative resource|body".
struct EchoService : WebService {
    void operator()(HTTPRequestPtr& request, TCPConnectionPtr& conn) override
    {
        HTTPResponseWriterPtr writer = HTTPResponseWriter::create(conn, *request, [conn] { conn->finish(); });
        *writer << getRelativeResource(request->getResource()) << '|'
                << std::string(request->getContent(), request->getContentLength());
        writer->send();
    }
};

// Runs its requests one at a time; each waits until the test lets it go. Requests below
// /gate/change change something, the others only read.
struct GateService : WebService {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable int asked = 0; // whether a request runs one at a time: it is read whole
    int inside = 0;        // of the requests run one at a time
    int most_inside = 0;
    int entered = 0;
    std::vector<std::string> served; // the query strings of the requests that entered
    bool open = false;

    static bool oneAtATime(const HTTPRequest& request) { return request.getResource() != "/gate/free"; }
    bool runsOneAtATime(const HTTPRequest& request) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++asked;
        changed.notify_all();
        return oneAtATime(request);
    }
    bool onlyReads(const HTTPRequest& request) const override
    {
        return request.getResource().rfind("/gate/change", 0) != 0;
    }
    void operator()(HTTPRequestPtr& request, TCPConnectionPtr& conn) override
    {
        const int counts = oneAtATime(*request) ? 1 : 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++entered;
            served.push_back(request->getQueryString());
            inside += counts;
            most_inside = std::max(most_inside, inside);
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            inside -= counts;
        }
        HTTPResponseWriterPtr writer = HTTPResponseWriter::create(conn, *request, [conn] { conn->finish(); });
        *writer << request->getQueryString();
        writer->send();
    }
    void waitForEntered(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered >= count; });
    }
    void waitForAsked(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return asked >= count; });
    }
    // Whether the request with this query string has entered, within the safety net.
    bool waitForServed(const std::string& query)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30),
                                [&] { return std::find(served.begin(), served.end(), query) != served.end(); });
    }
    bool wasServed(const std::string& query)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(served.begin(), served.end(), query) != served.end();
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Lets the gate go when the test leaves, also by a failed assertion: the server waits for the
// requests inside the gate before it goes.
struct GateOpener {
    GateService* gate;
    ~GateOpener() { gate->letGo(); }
};

int count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

// A server with the echo service at /a and a gate at /gate.
std::unique_ptr<WebServer> makeGatedServer(GateService*& gate)
{
    std::unique_ptr<WebServer> server = makeServer();
    server->addService("/a", new EchoService);
    gate = new GateService;
    server->addService("/gate", gate);
    return server;
}

class LimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pion::PionLogger::setOutput(&log_);
        server_ = makeServer();
        server_->addService("/a", new EchoService);
    }
    void TearDown() override
    {
        server_.reset();
        pion::PionLogger::setOutput(nullptr);
    }
    unsigned start()
    {
        server_->start();
        return server_->getPort();
    }
    // The server's log lines, read when no worker can add to them any more.
    std::string logAfterStop()
    {
        server_->stop(true);
        return log_.str();
    }

    std::ostringstream log_;
    std::unique_ptr<WebServer> server_;
};

} // namespace

// With any transfer coding but chunked the body's end is unknown: what follows the head must
// never be read as the next request.
TEST_F(LimitsTest, OtherTransferCodingsAreNotImplementedAndTheConnectionCloses)
{
    const unsigned port = start();
    const std::string smuggled = "GET /a/smuggled HTTP/1.1\r\n\r\n";
    const std::pair<std::string, unsigned> cases[] = {
        {"gzip", 501},
        {"gzip, chunked", 501},
        {"chunked, gzip", 501},
        {"identity", 501},
        {"chunked\r\nTransfer-Encoding: chunked", 400}, // the parser's own refusal
    };
    for (const auto& [coding, status] : cases) {
        HttpClient client(port);
        client.sendRaw("POST /a/x HTTP/1.1\r\nTransfer-Encoding: " + coding + "\r\n\r\n" + smuggled);
        const HttpReply response = client.read();
        EXPECT_EQ(response.status, status) << coding;
        EXPECT_FALSE(response.keepAlive);
        EXPECT_EQ(client.readToEnd(), "") << coding;
    }
    HttpClient client(port);
    client.sendRaw("POST /a/x HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
    EXPECT_EQ(client.read().body, "x|abc");
}

// Bodies in flight share one budget of memory, taken as their bytes come: uploads that
// announce much and send little hold little. One client holds at most a quarter of it: while
// a request of its own holds its whole part, its next body is refused with 503, another
// client's still fits, and the part comes back when the request is gone.
TEST_F(LimitsTest, BodiesTakeTheBudgetAsTheirBytesComeAndEachClientAPart)
{
    constexpr std::size_t budget = 64 * 1024;
    constexpr std::size_t part = budget / 4;
    server_->setBodyMemoryLimit(budget);
    auto* gate = new GateService;
    server_->addService("/gate", gate);
    const unsigned port = start();
    const auto upload = [](const std::string& target, std::size_t length, std::size_t sent) {
        return "POST " + target + " HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
               std::string(sent, 'x');
    };
    std::vector<std::unique_ptr<HttpClient>> stalled;
    for (int i = 0; i < 8; ++i) {
        stalled.push_back(std::make_unique<HttpClient>(port, "127.0.0.2"));
        stalled.back()->sendRaw(upload("/a/stalled", budget / 8, 70));
    }
    // Their heads have surely been read once a later request is answered.
    EXPECT_EQ(HttpClient(port).request("GET", "/a/probe").body, "probe|");
    ASSERT_EQ(HttpClient(port, "127.0.0.3").request("POST", "/a/other", std::string(8000, 'o')).status, 200);

    HttpClient holder(port, "127.0.0.4");
    holder.sendRaw(upload("/gate/x?held", part, part));
    gate->waitForEntered(1);
    HttpClient refused(port, "127.0.0.4");
    refused.sendRaw(upload("/a/more", 100, 100));
    EXPECT_EQ(refused.read().status, 503);
    EXPECT_TRUE(refused.closedByServer());
    EXPECT_EQ(HttpClient(port, "127.0.0.3").request("POST", "/a/other", std::string(8000, 'o')).status, 200);

    gate->letGo();
    EXPECT_EQ(holder.read().body, "held");
    // The part comes back when the server has let the request go, a moment after the reply.
    int status = 0;
    for (int attempt = 0; attempt < 200 && status != 200; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = HttpClient(port, "127.0.0.4").request("POST", "/a/big", std::string(part, 'b')).status;
    }
    EXPECT_EQ(status, 200);
}

// A body that stalls is given up long before one that flows, which may take many times as
// long as a stall in all.
TEST_F(LimitsTest, AStalledBodyIsGivenUpSoonerThanOneThatFlows)
{
    const auto ample = std::chrono::minutes(10);
    server_->setTimeouts(ample, ample, ample);
    server_->setBodyStallTimeout(std::chrono::seconds(1));
    const unsigned port = start();
    HttpClient stalled(port);
    stalled.sendRaw("POST /a/stalled HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + std::string(10, 's'));
    constexpr int pieces = 25;
    HttpClient flowing(port);
    flowing.sendRaw("POST /a/flowing HTTP/1.1\r\nContent-Length: " + std::to_string(pieces) + "\r\n\r\n");
    for (int i = 0; i < pieces; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a slow client's pace
        flowing.sendRaw("f");
    }
    EXPECT_EQ(flowing.read().body, "flowing|" + std::string(pieces, 'f'));
    ASSERT_TRUE(stalled.heardWithin(std::chrono::seconds(30)));
    EXPECT_TRUE(stalled.closedByServer());
}

// A body must have come whole within its time after the head, however steadily it comes: one
// that has not is answered "408 Request Timeout", though its client is still sending, and its
// connection ends. A body that comes whole in time is served, and one that stalls before its
// time is up is closed without a reply, as before.
TEST(BodyTime, ABodyPastItsTimeIsAnsweredRequestTimeout)
{
    using std::chrono::milliseconds;
    const milliseconds ample = std::chrono::minutes(10);
    struct Case {
        const char* name;
        milliseconds body_time;
        milliseconds stall;
        std::size_t length; // announced
        std::size_t sent;   // before the client stops sending pieces; it stays connected
        unsigned status;    // 0: closed without a reply
    };
    constexpr std::size_t piece = 10;
    const Case cases[] = {
        {"steady, past its time", milliseconds(500), ample, 70000, 70000, 408},
        {"steady, whole in its time", ample, ample, 200, 200, 200},
        {"stalled before its time is up", ample, milliseconds(300), 200, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WebServer> server = makeServer();
        server->addService("/a", new EchoService);
        server->setTimeouts(ample, c.body_time, ample);
        server->setBodyStallTimeout(c.stall);
        server->start();
        HttpClient uploader(server->getPort());
        uploader.sendRaw("POST /a/body HTTP/1.1\r\nContent-Length: " + std::to_string(c.length) + "\r\n\r\n");
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            try {
                for (std::size_t sent = 0; sent < c.sent && !stop; sent += piece) {
                    uploader.sendRaw(std::string(piece, 'b'));
                    std::this_thread::sleep_for(milliseconds(20)); // 500 bytes a second
                }
            } catch (const boost::system::system_error&) {
                // the connection has ended
            }
        });
        const bool heard = uploader.heardWithin(std::chrono::seconds(30));
        if (c.status == 0) {
            stop = true;
            sender.join();
            ASSERT_TRUE(heard);
            EXPECT_EQ(uploader.readToEnd(), "");
            continue;
        }
        try {
            const HttpReply reply = uploader.read();
            EXPECT_EQ(reply.status, c.status);
            if (c.status == 408) {
                EXPECT_FALSE(reply.keepAlive);
                EXPECT_THAT(reply.body, HasSubstr("<title>408 Request Timeout</title>"));
                EXPECT_TRUE(uploader.closedByServer());
            } else {
                EXPECT_EQ(reply.body, "body|" + std::string(c.length, 'b'));
            }
        } catch (const boost::system::system_error& e) {
            ADD_FAILURE() << "no reply: " << e.what();
        }
        stop = true;
        sender.join();
    }
}

// Requests that a service runs one at a time wait in its queue, not on workers: far more of
// them than there are workers leave the other services free, and they run one by one.
TEST_F(LimitsTest, RequestsRunOneAtATimeWaitWithoutHoldingWorkers)
{
    auto* gate = new GateService;
    server_->addService("/gate", gate);
    const unsigned port = start();
    constexpr int waiting = 3 * static_cast<int>(TCPServer::DEFAULT_NUM_THREADS);
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < waiting; ++i) {
        clients.emplace_back([port, i, &answered] {
            HttpClient client(port);
            if (client.request("GET", "/gate/x?" + std::to_string(i)).body == std::to_string(i))
                ++answered;
        });
    }
    gate->waitForEntered(1);
    {
        HttpClient client(port);
        EXPECT_EQ(client.request("GET", "/a/free").body, "free|");
    }
    {
        // A request the service does not run one at a time goes past the queue.
        HttpClient client(port);
        client.sendRaw("GET /gate/free?past HTTP/1.1\r\n\r\n");
        gate->waitForEntered(2);
    }
    gate->letGo();
    for (std::thread& thread : clients)
        thread.join();
    EXPECT_EQ(answered, waiting);
    EXPECT_EQ(gate->most_inside, 1);
}

// A client that closes its connection while its request waits for its turn leaves nobody to
// answer: the request gives up its turn without reaching the service, and those behind it
// are not kept waiting for it.
TEST_F(LimitsTest, RequestsWhoseClientLeftGiveUpTheirTurn)
{
    auto* gate = new GateService;
    server_->addService("/gate", gate);
    const unsigned port = start();
    HttpClient first(port);
    first.sendRaw("GET /gate/x?first HTTP/1.1\r\n\r\n");
    gate->waitForEntered(1);
    constexpr int abandoned = 20;
    {
        std::vector<std::unique_ptr<HttpClient>> gone;
        for (int i = 0; i < abandoned; ++i) {
            gone.push_back(std::make_unique<HttpClient>(port));
            gone.back()->sendRaw("GET /gate/x?gone HTTP/1.1\r\n\r\n");
        }
        gate->waitForAsked(1 + abandoned);
    }
    HttpClient last(port);
    last.sendRaw("GET /gate/x?last HTTP/1.1\r\n\r\n");
    gate->waitForAsked(2 + abandoned);
    gate->letGo();
    EXPECT_EQ(first.read().body, "first");
    EXPECT_EQ(last.read().body, "last");
    std::lock_guard<std::mutex> lock(gate->mutex);
    EXPECT_EQ(gate->entered, 2);
}

// How a client ends its side after sending its request.
enum class ClientEnd { stays, halfCloses, closes, resets };

// A client that ended its side of the stream is most likely gone, but one that only shut down
// its sending side (a half-close) looks just the same and still waits for its answer. So only
// a request that waited behind another and changes nothing passes when its client shows the
// end of its stream or a reset; one whose turn came at once, or that changes something, is
// always served.
TEST(Turns, OnlyReadsThatWaitedPassWhenTheirClientStoppedSending)
{
    struct Case {
        const char* name;
        bool waits; // behind a request of the same service
        const char* target;
        ClientEnd end;
        bool served;
    };
    const Case cases[] = {
        {"half-closed, its turn at once", false, "/gate/x?subject", ClientEnd::halfCloses, true},
        {"closed, its turn at once", false, "/gate/x?subject", ClientEnd::closes, true},
        {"staying, after waiting", true, "/gate/x?subject", ClientEnd::stays, true},
        {"closed, after waiting", true, "/gate/x?subject", ClientEnd::closes, false},
        {"reset, after waiting", true, "/gate/x?subject", ClientEnd::resets, false},
        // Cannot be told from a closed one: no answer, the connection closes.
        {"half-closed, after waiting", true, "/gate/x?subject", ClientEnd::halfCloses, false},
        {"half-closed change, after waiting", true, "/gate/change?subject", ClientEnd::halfCloses, true},
        {"closed change, after waiting", true, "/gate/change?subject", ClientEnd::closes, true},
        {"reset change, after waiting", true, "/gate/change?subject", ClientEnd::resets, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WebServer> server = makeServer();
        auto* gate = new GateService;
        server->addService("/gate", gate);
        const GateOpener opener{gate};
        server->start();
        const unsigned port = server->getPort();
        // The server closes the connection after the answer.
        const std::string request = std::string("GET ") + c.target + " HTTP/1.0\r\n\r\n";
        auto subject = std::make_unique<HttpClient>(port);
        // How the subject ends its side once its request is on its way.
        const auto end = [&] {
            if (c.end == ClientEnd::halfCloses) {
                subject->stopSending();
            } else if (c.end == ClientEnd::closes) {
                subject.reset();
            } else if (c.end == ClientEnd::resets) {
                subject->reset();
            }
        };
        if (!c.waits) {
            gate->letGo();
            // The request and the end of the stream arrive together, before its turn.
            subject->sendThenStopSending(request);
            if (c.end == ClientEnd::closes)
                subject.reset();
            EXPECT_EQ(gate->waitForServed("subject"), c.served);
        } else {
            HttpClient holder(port);
            holder.sendRaw("GET /gate/x?holder HTTP/1.1\r\n\r\n");
            gate->waitForEntered(1);
            subject->sendRaw(request);
            ASSERT_TRUE(waitForWaitingRequests(*server, 1));
            end();
            // A request behind the subject's is served once the subject's turn is over.
            HttpClient last(port);
            last.sendRaw("GET /gate/x?last HTTP/1.1\r\n\r\n");
            ASSERT_TRUE(waitForWaitingRequests(*server, 2));
            gate->letGo();
            EXPECT_EQ(holder.read().body, "holder");
            EXPECT_EQ(last.read().body, "last");
            EXPECT_EQ(gate->wasServed("subject"), c.served);
        }
        if (c.end == ClientEnd::halfCloses || c.end == ClientEnd::stays) {
            // It still reads: the answer, or the close without one.
            ASSERT_TRUE(subject->heardWithin(std::chrono::seconds(30)));
            const std::string reply = subject->readToEnd();
            if (c.served) {
                EXPECT_THAT(reply, EndsWith("\r\n\r\nsubject"));
            } else {
                EXPECT_EQ(reply, "");
            }
        }
    }
}

// A half-closed client may have sent more requests behind its waiting read, already in the
// server's hands: the read passes only when all that follows it only reads too, since passing
// closes the connection with the rest unread. Otherwise every request is served, in order.
TEST(Turns, AWaitingReadPassesOnlyWhenNothingBehindItChangesSomething)
{
    struct Case {
        const char* name;
        const char* following;           // sent behind the subject's read, in the same segment
        std::vector<std::string> served; // the query strings the gate serves for the subject's client
        const char* reply_ends;          // how the subject's reply ends; "" for no reply at all
    };
    const Case cases[] = {
        {"a read alone", "", {}, ""},
        {"a read behind it", "GET /gate/x?next HTTP/1.1\r\n\r\n", {}, ""},
        {"a resource no service has", "GET /none HTTP/1.1\r\n\r\n", {}, ""},
        {"a change behind it", "GET /gate/change?next HTTP/1.1\r\n\r\n", {"subject", "next"}, "next"},
        {"a read, then a change",
         "GET /gate/x?next HTTP/1.1\r\n\r\nGET /gate/change?later HTTP/1.1\r\n\r\n",
         {"subject", "next", "later"},
         "later"},
        {"a change with a body",
         "POST /gate/change?next HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
         {"subject", "next"},
         "next"},
        {"a request of another service, which does not say it only reads",
         "GET /a/x HTTP/1.1\r\n\r\n",
         {"subject"},
         "x|"},
        // What cannot be told is served as a change would be.
        {"half a request head", "GET /gate/x?next HTTP/1.1\r\nHo", {"subject"}, "subject"},
        {"a body cut short", "POST /gate/x?next HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", {"subject"}, "subject"},
        {"no request", "junk\r\n\r\n", {"subject"}, "</html>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GateService* gate = nullptr;
        std::unique_ptr<WebServer> server = makeGatedServer(gate);
        const GateOpener opener{gate};
        server->start();
        const unsigned port = server->getPort();
        HttpClient holder(port);
        holder.sendRaw("GET /gate/x?holder HTTP/1.0\r\n\r\n");
        gate->waitForEntered(1);
        HttpClient subject(port);
        subject.sendRaw(std::string("GET /gate/x?subject HTTP/1.1\r\n\r\n") + c.following);
        ASSERT_TRUE(waitForWaitingRequests(*server, 1));
        subject.stopSending();
        gate->letGo();
        EXPECT_EQ(holder.read().body, "holder");
        ASSERT_TRUE(subject.heardWithin(std::chrono::seconds(30)));
        const std::string reply = subject.readToEnd();
        EXPECT_THAT(reply, EndsWith(c.reply_ends));
        if (*c.reply_ends == '\0') {
            EXPECT_EQ(reply, "");
        }
        std::lock_guard<std::mutex> lock(gate->mutex);
        EXPECT_EQ(std::vector<std::string>(gate->served.begin() + 1, gate->served.end()), c.served);
    }
}

// After a stop, requests still waiting for their turn are dropped with their connections.
TEST_F(LimitsTest, StopDropsRequestsWaitingForTheirTurn)
{
    auto* gate = new GateService;
    server_->addService("/gate", gate);
    const unsigned port = start();
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<HttpClient>(port));
        clients.back()->sendRaw("GET /gate/x HTTP/1.1\r\n\r\n");
    }
    gate->waitForEntered(1);
    // Every request has reached the queue once a later one to another service is answered.
    HttpClient(port).request("GET", "/a/x");
    server_->stop();
    gate->letGo();
    server_->join();
    std::lock_guard<std::mutex> lock(gate->mutex);
    EXPECT_EQ(gate->entered, 1);
}

// At the limit, a connection that has not sent a whole request head for a short while gives
// way to a new one: idle connections from many addresses cannot keep a further client out,
// however long the server would wait for their heads.
TEST_F(LimitsTest, IdleConnectionsGiveWayToNewOnesAtTheLimit)
{
    const auto ample = std::chrono::minutes(10);
    server_->setTimeouts(ample, ample, ample);
    server_->setMaxConnections(4);
    const unsigned port = start();
    std::vector<std::unique_ptr<HttpClient>> idle;
    for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
        for (int i = 0; i < 2; ++i)
            idle.push_back(std::make_unique<HttpClient>(port, from));
    }
    idle.back()->sendRaw("GET /a/half HTTP/1.1\r\n"); // half a head waits as much as none
    HttpClient newcomer(port, "127.0.0.4");
    newcomer.sendRaw("GET /a/new HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(newcomer.heardWithin(std::chrono::seconds(30)));
    EXPECT_EQ(newcomer.read().body, "new|");
    // The one that waited longest made way.
    ASSERT_TRUE(idle.front()->heardWithin(std::chrono::seconds(30)));
    EXPECT_TRUE(idle.front()->closedByServer());
}

// At the limit a body that comes slower than the minimum rate once its first seconds are over
// gives way to a new connection, as an idle connection does. A body at an ordinary pace, one in
// its first seconds, and any body below the limit are never cut for their pace.
TEST(BodyRate, OnlyABodyBehindTheRateAtTheLimitGivesWay)
{
    struct Case {
        const char* name;
        bool at_limit;
        std::chrono::milliseconds grace;
        std::size_t piece;                // bytes sent at a time
        std::chrono::milliseconds period; // between pieces, the client's pace
        std::size_t pieces;
        bool cut;
    };
    using std::chrono::milliseconds;
    constexpr std::size_t rate = 500; // bytes a second
    const Case cases[] = {
        {"trickling after its first seconds, at the limit", true, milliseconds(300), 1, milliseconds(200), 1000, true},
        {"at an ordinary pace, at the limit", true, milliseconds(300), 100, milliseconds(50), 30, false},
        {"trickling in its first seconds, at the limit", true, std::chrono::seconds(30), 1, milliseconds(200), 8,
         false},
        {"trickling below the limit", false, milliseconds(300), 1, milliseconds(200), 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GateService* gate = nullptr;
        std::unique_ptr<WebServer> server = makeGatedServer(gate);
        const GateOpener opener{gate};
        const auto ample = std::chrono::minutes(10);
        server->setTimeouts(ample, ample, ample);
        server->setBodyStallTimeout(ample);
        server->setMinimumBodyRate(rate, c.grace);
        server->setMaxConnections(c.at_limit ? 2 : 100);
        server->start();
        const unsigned port = server->getPort();

        // A place held by a request being served, which never gives way.
        HttpClient filler(port, "127.0.0.3");
        filler.sendRaw("GET /gate/x?filler HTTP/1.1\r\n\r\n");
        gate->waitForEntered(1);
        const std::size_t length = c.piece * c.pieces;
        HttpClient uploader(port, "127.0.0.2");
        uploader.sendRaw("POST /a/body HTTP/1.1\r\nConnection: close\r\nContent-Length: " + std::to_string(length) +
                         "\r\n\r\n");
        HttpClient newcomer(port, "127.0.0.4");
        newcomer.sendRaw("GET /a/new HTTP/1.1\r\n\r\n");

        std::atomic<bool> stop{false};
        std::thread sender([&] {
            try {
                for (std::size_t i = 0; i < c.pieces && !stop; ++i) {
                    uploader.sendRaw(std::string(c.piece, 'b'));
                    std::this_thread::sleep_for(c.period);
                }
            } catch (const boost::system::system_error&) {
                // cut by the server
            }
        });
        if (c.cut) {
            const bool heard = newcomer.heardWithin(std::chrono::seconds(30));
            stop = true;
            sender.join();
            ASSERT_TRUE(heard);
            EXPECT_EQ(newcomer.read().body, "new|");
            EXPECT_TRUE(uploader.closedByServer());
        } else {
            sender.join();
            try {
                EXPECT_EQ(uploader.read().body, "body|" + std::string(length, 'b'));
            } catch (const boost::system::system_error& e) {
                ADD_FAILURE() << "the body was cut: " << e.what();
            }
            // Its connection closed after the answer: the newcomer gets in.
            ASSERT_TRUE(newcomer.heardWithin(std::chrono::seconds(30)));
            EXPECT_EQ(newcomer.read().body, "new|");
        }
        gate->letGo();
        EXPECT_EQ(filler.read().body, "filler");
    }
}

// At the limit the server stops accepting until a connection closes; one client address holds
// at most half of the places, so others still get in.
TEST_F(LimitsTest, ConnectionLimitAndEachClientsShare)
{
    server_->setMaxConnections(4);
    const unsigned port = start();
    std::vector<std::unique_ptr<HttpClient>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<HttpClient>(port, "127.0.0.1"));
        EXPECT_EQ(held.back()->request("GET", "/a/first").status, 200);
    }
    for (int i = 0; i < 3; ++i) {
        HttpClient greedy(port, "127.0.0.1");
        EXPECT_TRUE(greedy.closedByServer());
    }

    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<HttpClient>(port, "127.0.0.2"));
        EXPECT_EQ(held.back()->request("GET", "/a/second").status, 200);
    }
    HttpClient waiting(port, "127.0.0.3"); // queued by the kernel, not yet accepted
    waiting.sendRaw("GET /a/waited HTTP/1.1\r\n\r\n");
    held.front().reset();
    EXPECT_EQ(waiting.read().body, "waited|");
    const std::string log = logAfterStop();
    EXPECT_EQ(count(log, "Client 127.0.0.1 holds 2 connections, its share of the limit"), 1) << log;
    EXPECT_EQ(count(log, "Connection limit of 4 reached"), 1) << log;
}
