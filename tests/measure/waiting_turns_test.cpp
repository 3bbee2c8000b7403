// Requests of the measurement service whose clients shut down their sending side after the
// request and still read the answer, served in-process against the emulated device.
#include "ServiceRig.h"
#include "tests/support/WaitingRequests.h"

#include "pion/net/HTTPResponseWriter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using ::testing::HasSubstr;

namespace {

// The measurement service with one more resource run one at a time, "hold", whose request keeps
// the service's turn until the test lets it go: the service's other requests wait behind it.
class HeldService : public MeasureService {
public:
    bool runsOneAtATime(const pion::net::HTTPRequest& request) const override
    {
        return isHold(request) || MeasureService::runsOneAtATime(request);
    }
    void operator()(pion::net::HTTPRequestPtr& request, pion::net::TCPConnectionPtr& connection) override
    {
        if (!isHold(*request)) {
            MeasureService::operator()(request, connection);
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !holding_; });
        }
        auto writer =
            pion::net::HTTPResponseWriter::create(connection, *request, [connection] { connection->finish(); });
        *writer << "held";
        writer->send();
    }

    void waitUntilHolding()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return holding_; });
    }
    void letGo()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }

private:
    bool isHold(const pion::net::HTTPRequest& request) const
    {
        return getRelativeResource(request.getResource()) == "hold";
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
};

// The service rig serving a HeldService.
struct HeldRig {
    std::unique_ptr<HeldService> made = std::make_unique<HeldService>();
    HeldService& held = *made;
    ServiceRig rig{std::move(made)};
    unsigned port = rig.server->getPort();
};

pion::net::HTTPRequest request(const std::string& resource, const std::string& query, const std::string& body = {})
{
    pion::net::HTTPRequest made;
    made.setResource("/dev/" + resource);
    made.setQueryString(query);
    made.setContent(body);
    return made;
}

} // namespace

// Only the requests that change nothing may pass unanswered when their clients seem gone: the
// data-point reads, the listing, the configuration download and the recorder's state.
TEST(MeasureTurns, WhatOnlyReads)
{
    MeasureService service;
    service.setResource("/dev");
    struct Case {
        pion::net::HTTPRequest request;
        bool onlyReads;
    };
    const Case cases[] = {
        {request("update.xml", "1&2"), true},
        {request("update%2Exml", "1"), true}, // the resource is decoded
        {request("device.xml", ""), true},
        {request("structure.xml", ""), true},
        {request("lookup.xml", ":$DEVICE"), true},
        {request("logfiles.xml", ""), true},
        {request("config/device.xml", ""), true},
        {request("logger.xml", ""), true},
        {request("logger.xml", "action="), true},
        {request("logger.xml", "action=start&action="), true},      // the later part wins
        {request("logger.xml", "action=start", "samples=1"), true}, // the body wins
        {request("logger.xml", "action=start&interval=100&samples=1&1"), false},
        {request("logger.xml", "", "action=stop"), false},
        {request("logger.xml", "action=read"), false}, // any action counts
        {request("write.xml", "2=77"), false},
        {request("write.xml", ""), false},
        {request("security.xml", "action=read"), false},
        {request("config/upload.xml", ""), false},
        // Not run one at a time, never asked; they count as changing.
        {request("logfiles/20100301T120000.zdat", ""), false},
        {request("index.html", ""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(service.onlyReads(c.request), c.onlyReads)
            << c.request.getResource() << "?" << c.request.getQueryString() << " " << c.request.getContent();
    }
}

// A client that sends its request and shuts down its sending side is answered when its request
// comes to an idle service, and its writes and recorder actions are carried out also after
// waiting behind another request. A read that had to wait cannot be told from one whose client
// has gone: it passes unanswered.
TEST(MeasureTurns, HalfClosedClients)
{
    HeldRig setup;
    HeldService& held = setup.held;
    ServiceRig& rig = setup.rig;
    const unsigned port = setup.port;
    struct Case {
        const char* target;
        bool waits;
        const char* answered; // a text of the answer, or nothing when none comes
    };
    const Case cases[] = {
        {"update.xml?2", false, R"(<update><data id="2">)"},
        {"logger.xml", false, "<loggerStatus"},
        {"write.xml?2=77", true, R"(<data id="2">77</data>)"},
        {"logger.xml?action=stop", true, R"(<logger action="stop">)"},
        {"update.xml?2", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.waits ? ", after waiting" : ", its turn at once"));
        const std::string text = std::string("GET /dev/") + c.target + " HTTP/1.0\r\n\r\n";
        HttpClient client(port);
        if (c.waits) {
            HttpClient holder(port);
            holder.sendRaw("GET /dev/hold HTTP/1.0\r\n\r\n");
            held.waitUntilHolding();
            client.sendRaw(text);
            ASSERT_TRUE(waitForWaitingRequests(*rig.server, 1));
            client.stopSending();
            held.letGo();
            EXPECT_EQ(holder.read().body, "held");
        } else {
            client.sendThenStopSending(text);
        }
        ASSERT_TRUE(client.heardWithin(std::chrono::seconds(30)));
        const std::string reply = client.readToEnd();
        if (c.answered) {
            EXPECT_THAT(reply, HasSubstr(c.answered));
        } else {
            EXPECT_EQ(reply, "");
        }
    }
    // The write was carried out.
    EXPECT_THAT(rig.get("update.xml?2").body, HasSubstr(R"(<data id="2">77</data>)"));
}

// A half-closed client's read that waited does not pass when a change follows it on its
// connection: the read and the change are both answered, in order, and the change is done once.
TEST(MeasureTurns, ChangesBehindAWaitingReadAreServedInOrder)
{
    HeldRig setup;
    HeldService& held = setup.held;
    ServiceRig& rig = setup.rig;
    const unsigned port = setup.port;
    struct Case {
        const char* requests;
        std::vector<const char*> answers; // a text of each answer, in order
    };
    const Case cases[] = {
        {"GET /dev/update.xml?2 HTTP/1.1\r\nHost: x\r\n\r\nGET /dev/write.xml?2=78 HTTP/1.1\r\nHost: x\r\n\r\n",
         {R"(<update><data id="2">)", R"(<data id="2">78</data>)"}},
        {"GET /dev/update.xml?2 HTTP/1.1\r\nHost: x\r\n\r\nGET /dev/logger.xml?action=stop HTTP/1.1\r\nHost: x\r\n\r\n",
         {R"(<update><data id="2">)", R"(<logger action="stop">)"}},
        {"GET /dev/device.xml HTTP/1.1\r\nHost: x\r\n\r\nPOST /dev/write.xml HTTP/1.1\r\nHost: x\r\nContent-Length: "
         "4\r\n\r\n2=79",
         {"Content-Length: 0\r\n", R"(<data id="2">79</data>)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requests);
        HttpClient client(port);
        HttpClient holder(port);
        holder.sendRaw("GET /dev/hold HTTP/1.0\r\n\r\n");
        held.waitUntilHolding();
        client.sendRaw(c.requests);
        ASSERT_TRUE(waitForWaitingRequests(*rig.server, 1));
        client.stopSending();
        held.letGo();
        EXPECT_EQ(holder.read().body, "held");
        ASSERT_TRUE(client.heardWithin(std::chrono::seconds(30)));
        const std::string reply = client.readToEnd();
        std::size_t at = 0;
        for (const char* answer : c.answers) {
            const std::size_t found = reply.find(answer, at);
            ASSERT_NE(found, std::string::npos) << answer << " in order in " << reply;
            EXPECT_EQ(reply.find(answer, found + 1), std::string::npos) << answer << " once in " << reply;
            at = found + 1;
        }
    }
    EXPECT_THAT(rig.get("update.xml?2").body, HasSubstr(R"(<data id="2">79</data>)"));
}
