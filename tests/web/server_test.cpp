/*
 * Runs a pion WebServer over real sockets and checks what HttpClient sees: status, body, headers
 * and whether the connection stays open. Each test starts a server from makeServer, binds small
 * in-process services to path prefixes and reads the port back after start. EchoService writes
 * back how a request was routed, so tests can see which prefix won. ThrowService, ChunkService and
 * BlockingService cover error pages, chunked output and handlers that block. BlockingService and
 * the test thread share a BlockState under one mutex, and its condition variable is signalled
 * whenever entry or release changes, so a test can wait for handlers to be inside and later let
 * them go.
 */
#include "test_support.h"

#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/WebServer.hpp"
#include "pion/net/WebService.hpp"
#include "pion/PionLogger.hpp"
#include "pion/PionPlugin.hpp"

#include <boost/bind/bind.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

using namespace pion::net;
using namespace webtest;

namespace {

// Answers "name|relative resource|query|body".
struct EchoService : WebService {
    explicit EchoService(std::string service_name) : name(std::move(service_name)) {}
    // Writes the service name, the resource relative to its bound prefix, the query string and the
    // raw body, joined by '|'. The writer is given TCPConnection::finish as its completion, so the
    // connection is finished after sending. The query "inject" adds a header with CR LF inside its
    // value.
    void operator()(HTTPRequestPtr& request, TCPConnectionPtr& conn) override
    {
        HTTPResponseWriterPtr writer =
            HTTPResponseWriter::create(conn, *request, boost::bind(&TCPConnection::finish, conn));
        writer->getResponse().setContentType("text/plain");
        if (request->getQueryString() == "inject") {
            // LineBreaksInHeaderValuesCannotAddHeaders expects this to reach the client as one
            // header with two spaces in place of CR LF, and no Set-Cookie header.
            writer->getResponse().addHeader("Content-Disposition", "attachment; filename=\"a\r\nSet-Cookie: x\"");
        }
        *writer << name << '|' << getRelativeResource(request->getResource()) << '|' << request->getQueryString() << '|'
                << std::string(request->getContent(), request->getContentLength());
        writer->send();
        // SecondFinishOfOneResponseIsHarmless sends this three times on one connection and then
        // expects a plain request on it to still be answered.
        if (request->getQueryString() == "twice")
            conn->finish(); // a careless service
    }
    std::string name;
};

struct ThrowService : WebService {
    // Always throws. With the query "after" it first sends "partial", so the test can check that a
    // response already sent is kept and no error page follows it.
    void operator()(HTTPRequestPtr& request, TCPConnectionPtr& conn) override
    {
        if (request->getQueryString() == "after") {
            HTTPResponseWriterPtr writer = HTTPResponseWriter::create(conn, request);
            *writer << "partial";
            writer->send();
        }
        // The message holds <, > and &, so the test can check that the 500 page escapes them while
        // the logged line keeps them raw.
        throw std::runtime_error("bad <value> & more");
    }
};

// Three chunks, each sent from the completion of the one before, then the final chunk.
struct ChunkStream : boost::enable_shared_from_this<ChunkStream> {
    // Shared by every chunk completion. sent counts the words written so far and runs from 0 to 3.
    HTTPResponseWriterPtr writer;
    int sent = 0;
    // Trace: sent 0 writes "one" and sends a chunk; its completion writes "two" with sent 1; the
    // next writes "three", sent becomes 3 and the final chunk goes out. The completion holds
    // shared_from_this, which keeps the stream alive between writes after ChunkService returns. On
    // a write error it finishes the connection instead of going on.
    void next()
    {
        static const char* const words[] = {"one", "two", "three"};
        *writer << words[sent++];
        if (sent == 3) {
            writer->sendFinalChunk();
        } else {
            writer->sendChunk([self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                if (ec) {
                    self->writer->getTCPConnection()->finish();
                } else {
                    self->next();
                }
            });
        }
    }
};

struct ChunkService : WebService {
    void operator()(HTTPRequestPtr& request, TCPConnectionPtr& conn) override
    {
        auto stream = boost::make_shared<ChunkStream>();
        // The finish lambda plays the role of the bound TCPConnection::finish in EchoService.
        stream->writer = HTTPResponseWriter::create(conn, *request, [conn] { conn->finish(); });
        stream->writer->getResponse().setContentType("text/csv");
        // stream must already be owned by a shared_ptr here, because next() calls
        // shared_from_this.
        stream->next();
    }
};

// Shared between BlockingService, its handlers and the test thread. Every field is read and
// written under mutex.
struct BlockState {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    // Number of handlers now waiting for release; the pool test waits until it reaches 7.
    int inside = 0;
    // Set once by the test to let every waiting handler go on.
    bool release = false;
    bool running = false;
    bool stopped = false;
    bool destroyed = false;
    // Copies running at destruction, so the stop test can check the service outlived its handler.
    bool destroyed_while_running = false;
};

struct BlockingService : WebService {
    explicit BlockingService(std::shared_ptr<BlockState> shared) : state(std::move(shared)) {}
    ~BlockingService() override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->destroyed = true;
        state->destroyed_while_running = state->running;
    }
    // Marks entry and counts itself inside, notifies, then waits for release. The lock is dropped
    // before the response is sent, so writing never holds the mutex; running is cleared only after
    // send.
    void operator()(HTTPRequestPtr& request, TCPConnectionPtr& conn) override
    {
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->running = state->entered = true;
            ++state->inside;
            state->changed.notify_all();
            // The predicate is checked under the lock, so wakeups meant for entry by other
            // handlers do not let this one through.
            state->changed.wait(lock, [this] { return state->release; });
            --state->inside;
        }
        HTTPResponseWriter::create(conn, *request)->send();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->running = false;
    }
    // Records the call; StopWhileAHandlerBlocksIsClean expects it set while a handler is still
    // running.
    void stop() override
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->stopped = true;
    }
    std::shared_ptr<BlockState> state;
};

class WebServerTest : public ::testing::Test {
protected:
    // The log goes to log_ before the server is made, so its messages can be searched. "/a" and
    // "/a/b/" together test longest-prefix routing.
    void SetUp() override
    {
        pion::PionLogger::setOutput(&log_);
        server_ = makeServer();
        server_->addService("/a", new EchoService("a"));
        server_->addService("/a/b/", new EchoService("ab"));
        server_->addService("/throw", new ThrowService);
        server_->addService("/chunks", new ChunkService);
    }
    void TearDown() override
    {
        // The server goes first, so anything it logs while shutting down still lands in log_
        // before the output is detached.
        server_.reset();
        pion::PionLogger::setOutput(nullptr);
    }
    unsigned start()
    {
        server_->start();
        return server_->getPort();
    }

    std::ostringstream log_;
    std::unique_ptr<WebServer> server_;
};

// Expected body for every malformed request case below.
const std::string bad_request_page =
    "<html><head>\n<title>400 Bad Request</title>\n</head><body>\n<h1>Bad Request</h1>\n"
    "<p>Your browser sent a request that this server could not understand.</p>\n</body></html>\n";

} // namespace

TEST_F(WebServerTest, RoutesToLongestBoundPrefix)
{
    server_->addService("/", new EchoService("root"));
    HttpClient client(start());
    // Trace: "/a/b/c%2Ex" goes to "/a/b/" and %2E decodes to '.', giving "c.x". "/a/bc" falls back
    // to "/a" because "/a/b/" is not its prefix. "/ab" goes to root because "/a" matches only at a
    // path boundary.
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b/c%2Ex?q=1", "ab|c.x|q=1|"},
        {"/a/bc", "a|bc||"},
        {"/a", "a|||"},
        {"/a/", "a|||"},
        {"/x/y", "root|x/y||"},
        {"/", "root|||"},
        {"/ab", "root|ab||"},
    };
    for (const auto& [target, body] : cases) {
        const HttpReply response = client.request("GET", target);
        EXPECT_EQ(response.status, 200) << target;
        EXPECT_EQ(response.body, body) << target;
    }
    // The POST body "3&4" comes back as sent, not parsed.
    EXPECT_EQ(client.request("POST", "/a/x?1", "3&4").body, "a|x|1|3&4");
}

TEST_F(WebServerTest, NotFoundPageEchoesTheResourceEscaped)
{
    HttpClient client(start());
    // The query "x=1" is left out of the 404 page.
    HttpReply response = client.request("GET", "/nothing?x=1");
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "<html><head>\n<title>404 Not Found</title>\n</head><body>\n<h1>Not Found</h1>\n"
                             "<p>The requested URL /nothing was not found on this server.</p>\n</body></html>\n");
    // The quote and angle brackets in the resource must appear as HTML entities.
    response = client.request("GET", "/x\"<b>");
    EXPECT_EQ(response.status, 404);
    EXPECT_NE(response.body.find("/x&quot;&lt;b&gt;"), std::string::npos) << response.body;
}

TEST_F(WebServerTest, ThrowingHandlerGetsServerErrorPage)
{
    HttpClient client(start());
    HttpReply response = client.request("GET", "/throw");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body,
              "<html><head>\n<title>500 Server Error</title>\n</head><body>\n<h1>Internal Server Error</h1>\n"
              "<p>The server encountered an internal error: <strong>bad &lt;value&gt; &amp; more</strong></p>\n"
              "</body></html>\n");
    // The logged message keeps the raw characters that the page escaped.
    EXPECT_NE(log_.str().find(" ERROR pion.net.WebServer HTTP request handler: bad <value> & more"), std::string::npos);
    // A handler that answered before it threw keeps its answer, and nothing follows it.
    response = client.request("GET", "/throw?after");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "partial");
    // The same connection still serves requests after a handler threw.
    EXPECT_EQ(client.request("GET", "/a/next").body, "a|next||");
}

TEST_F(WebServerTest, KeepAliveReusesOneConnectionAndHttp10Closes)
{
    const unsigned port = start();
    {
        HttpClient client(port);
        for (int i = 0; i < 3; ++i) {
            const HttpReply response = client.request("GET", "/a/" + std::to_string(i));
            EXPECT_EQ(response.body, "a|" + std::to_string(i) + "||");
            EXPECT_TRUE(response.keepAlive);
        }
        // Three requests on one kept-alive client count as one connection.
        EXPECT_EQ(server_->getConnections(), 1u);
    }
    HttpClient pipelining(port);
    // All three requests go in one write. They must be answered in order, and the third one's
    // Connection: close makes the server close after it.
    pipelining.sendRaw(
        "GET /a/1 HTTP/1.1\r\n\r\nGET /a/2 HTTP/1.1\r\n\r\nGET /a/3 HTTP/1.1\r\nConnection: close\r\n\r\n");
    for (const char* body : {"a|1||", "a|2||", "a|3||"})
        EXPECT_EQ(pipelining.read().body, body);
    EXPECT_TRUE(pipelining.closedByServer());

    HttpClient old_client(port);
    // HTTP/1.0 without a keep-alive header gets its answer and then a close.
    const HttpReply response = old_client.request("GET", "/a/old", {}, {}, "HTTP/1.0");
    EXPECT_EQ(response.body, "a|old||");
    EXPECT_FALSE(response.keepAlive);
    EXPECT_TRUE(old_client.closedByServer());
}

TEST_F(WebServerTest, SecondFinishOfOneResponseIsHarmless)
{
    HttpClient client(start());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.request("GET", "/a/x?twice").body, "a|x|twice|");
    EXPECT_EQ(client.request("GET", "/a/y").body, "a|y||");
}

TEST_F(WebServerTest, LineBreaksInHeaderValuesCannotAddHeaders)
{
    HttpClient client(start());
    const HttpReply response = client.request("GET", "/a/x?inject");
    EXPECT_EQ(response.header("Content-Disposition"), "attachment; filename=\"a  Set-Cookie: x\"");
    EXPECT_EQ(response.headerCount("Set-Cookie"), 0u);
    EXPECT_EQ(response.body, "a|x|inject|");
}

TEST_F(WebServerTest, ChunkedSending)
{
    const unsigned port = start();
    HttpClient client(port);
    HttpReply response = client.request("GET", "/chunks");
    EXPECT_EQ(response.body, "onetwothree");
    EXPECT_TRUE(response.chunked);
    EXPECT_EQ(response.header("Content-Type"), "text/csv");
    EXPECT_EQ(client.request("GET", "/a/again").body, "a|again||"); // still kept alive

    HttpClient old_client(port);
    // An HTTP/1.0 client cannot take chunked encoding even when it asks for keep-alive, so the
    // body must come unchunked and the close marks its end.
    old_client.sendRaw("GET /chunks HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const std::string raw = old_client.readToEnd(); // ends because the server closes
    EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), "onetwothree");
    EXPECT_EQ(raw.find("chunked"), std::string::npos);
}

TEST_F(WebServerTest, MalformedRequestsGetBadRequestAndTheServerGoesOn)
{
    const unsigned port = start();
    // Each case breaks the request differently: no version, a header line without a colon, a
    // non-numeric or repeated Content-Length, a bad chunk size, a control byte in the target,
    // asterisk and absolute targets, and a huge length. Each one is sent on a fresh connection.
    const std::string cases[] = {
        "GARBAGE\r\n\r\n",
        "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: abc\r\n\r\n",
        "GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
        "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "GET /\x01 HTTP/1.1\r\n\r\n",
        "GET * HTTP/1.1\r\n\r\n",
        "GET http://host/a HTTP/1.1\r\n\r\n",
        "POST /a HTTP/1.1\r\nContent-Length: 100000000000\r\n\r\n",
    };
    for (const std::string& bytes : cases) {
        HttpClient client(port);
        client.sendRaw(bytes);
        const HttpReply response = client.read();
        EXPECT_EQ(response.status, 400) << bytes;
        EXPECT_EQ(response.body, bad_request_page);
        EXPECT_FALSE(response.keepAlive);
        EXPECT_TRUE(client.closedByServer());
    }
    HttpClient client(port);
    EXPECT_EQ(client.request("GET", "/a/ok").body, "a|ok||");
}

TEST_F(WebServerTest, OversizedHeadersAndAbruptClosesNeverHurtTheServer)
{
    const unsigned port = start();
    // The larger header may make the server close while the client is still writing, which
    // surfaces as a system_error.
    for (const std::size_t size : {std::size_t(9000), std::size_t(200000)}) {
        HttpClient client(port);
        try {
            client.sendRaw("GET /a HTTP/1.1\r\nX-Big: " + std::string(size, 'x') + "\r\n\r\n");
            EXPECT_EQ(client.read().status, 400);
        } catch (const boost::system::system_error&) {
            // The server closed the connection while the client was still sending: also fine.
        }
    }
    // Both requests are cut short and then the socket is dropped, before the server could answer.
    for (const std::string partial : {"GET /a HTT", "POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"}) {
        HttpClient client(port);
        client.sendRaw(partial);
    } // the client goes away
    HttpClient client(port);
    EXPECT_EQ(client.request("GET", "/a/ok").body, "a|ok||");
}

TEST_F(WebServerTest, SlowClientLosesItsConnection)
{
    // With short timeouts, header_client never finishes its head and is closed with no reply.
    // body_client finishes its head but sends only 3 of 10 body bytes.
    server_->setTimeouts(std::chrono::milliseconds(200), std::chrono::milliseconds(200), std::chrono::seconds(5));
    const unsigned port = start();
    HttpClient header_client(port);
    header_client.sendRaw("GET /a HTTP/1.1\r\nHost: x\r\n");
    EXPECT_TRUE(header_client.closedByServer());
    HttpClient body_client(port);
    body_client.sendRaw("POST /a HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    // Its head was read: it hears why.
    EXPECT_EQ(body_client.read().status, 408u);
    EXPECT_TRUE(body_client.closedByServer());
}

TEST_F(WebServerTest, ExpectContinue)
{
    HttpClient client(start());
    // The server must send the interim 100 before the body arrives and the real answer.
    client.sendRaw("POST /a/x HTTP/1.1\r\nContent-Length: 3\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.read().status, 100);
    client.sendRaw("abc");
    EXPECT_EQ(client.read().body, "a|x||abc");
}

TEST_F(WebServerTest, ServiceBindingErrors)
{
    // Each failure has its own exception type: unknown plugin, unbound resource, unknown option.
    EXPECT_THROW(server_->loadService("/x", "NoSuchService"), pion::PionPlugin::PluginNotFoundException);
    EXPECT_THROW(server_->setServiceOption("/nothing", "a", "b"), WebServer::ServiceNotFoundException);
    server_->loadService("/files", "FileService");
    EXPECT_THROW(server_->setServiceOption("/files", "colour", "red"), WebService::UnknownOptionException);
    EXPECT_THROW(server_->setServiceOption("/files/", "cache", "9"), std::exception);
}

TEST(WebServerStop, StopWhileAHandlerBlocksIsClean)
{
    auto state = std::make_shared<BlockState>();
    auto server = makeServer();
    server->addService("/block", new BlockingService(state));
    server->start();
    const unsigned port = server->getPort();
    // The client runs on its own thread because its request stays blocked inside the handler.
    std::thread client_thread([port] {
        HttpClient client(port);
        client.sendRaw("GET /block HTTP/1.1\r\n\r\n");
        client.readToEnd(); // ends when the server closes the connection
    });
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->entered; });
    }
    server->stop(); // must not wait for the blocked handler
    EXPECT_FALSE(server->isListening());
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        EXPECT_TRUE(state->stopped);
        EXPECT_TRUE(state->running);
    }
    // The release has to come from another thread, because server.reset below blocks until the
    // handler returns.
    std::thread releaser([state] {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->release = true;
        state->changed.notify_all();
    });
    server.reset(); // waits for the handler, then destroys the service
    releaser.join();
    client_thread.join();
    EXPECT_TRUE(state->destroyed);
    // The service must be destroyed, and only after its handler stopped running.
    EXPECT_FALSE(state->destroyed_while_running);
}

TEST(WebServerPool, SevenBlockedHandlersLeaveAWorkerForOthers)
{
    auto state = std::make_shared<BlockState>();
    auto server = makeServer();
    server->addService("/block", new BlockingService(state));
    server->addService("/a", new EchoService("a"));
    server->start();
    const unsigned port = server->getPort();
    std::vector<std::thread> blocked;
    // Seven handlers block at once. Once all seven are inside, the test expects a request to
    // "/a/free" to be served anyway.
    for (int i = 0; i < 7; ++i) {
        blocked.emplace_back([port] {
            HttpClient client(port);
            EXPECT_EQ(client.request("GET", "/block").status, 200);
        });
    }
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->changed.wait(lock, [&] { return state->inside == 7; });
    }
    HttpClient client(port);
    EXPECT_EQ(client.request("GET", "/a/free").body, "a|free||");
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->release = true;
        state->changed.notify_all();
    }
    for (std::thread& thread : blocked)
        thread.join();
}

TEST(WebServerStop, PortInUseThrowsAndLogs)
{
    auto first = makeServer();
    first->start();
    std::ostringstream log;
    pion::PionLogger::setOutput(&log);
    // The second server binds the port the first one already holds on loopback, so start must
    // throw and log the bind failure.
    WebServer second(
        tcp::endpoint(boost::asio::ip::address_v4::loopback(), static_cast<unsigned short>(first->getPort())));
    EXPECT_THROW(second.start(), std::exception);
    pion::PionLogger::setOutput(nullptr);
    EXPECT_NE(log.str().find(" ERROR pion.net.TCPServer Unable to bind to port"), std::string::npos);
    first->stop();
    first->join();
}
