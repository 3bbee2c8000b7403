// The measurement service's streams, through a server that makes them reachable (the stream
// probe), against the emulator program: chunk framing, row timing, the zdat document, and a
// client that goes away in the middle.

#include "MeasureServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/filesystem/operations.hpp>

#include <regex>
#include <thread>

using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

using Clock = std::chrono::steady_clock;

std::string probeBinary()
{
    return std::string(std::getenv("KVEL3_BUILD_DIR")) + "/tests/measure/kvel3host_stream_probe";
}

struct Chunk {
    std::string text;
    Clock::time_point arrival;
};

// A GET whose response is read chunk by chunk as it arrives, framing included.
class ChunkedReply {
public:
    ChunkedReply(unsigned short port, const std::string& target) : socket_(io_)
    {
        socket_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        sent = Clock::now();
        boost::asio::write(socket_, boost::asio::buffer(request));
        const std::size_t length = boost::asio::read_until(socket_, buffer_, "\r\n\r\n");
        head = take(length);
    }

    // The next chunk; its text is empty for the last one.
    Chunk next()
    {
        const std::size_t sizeLine = boost::asio::read_until(socket_, buffer_, "\r\n");
        const std::size_t size = std::stoul(take(sizeLine), nullptr, 16);
        if (buffer_.size() < size + 2)
            boost::asio::read(socket_, buffer_, boost::asio::transfer_exactly(size + 2 - buffer_.size()));
        Chunk chunk{take(size + 2), Clock::now()};
        EXPECT_EQ(chunk.text.substr(size), "\r\n") << "a chunk ends with CR LF";
        chunk.text.resize(size);
        return chunk;
    }

    // Every chunk up to the last one, which must follow within `count` chunks.
    std::vector<Chunk> all(std::size_t count = 1000)
    {
        std::vector<Chunk> chunks;
        while (chunks.size() < count) {
            Chunk chunk = next();
            if (chunk.text.empty())
                return chunks;
            chunks.push_back(std::move(chunk));
        }
        ADD_FAILURE() << "no last chunk";
        return chunks;
    }

    void close() { socket_.close(); }

    std::string head;
    // When the request went out.
    Clock::time_point sent;

private:
    std::string take(std::size_t length)
    {
        const auto data = buffer_.data();
        std::string text(boost::asio::buffers_begin(data), boost::asio::buffers_begin(data) + length);
        buffer_.consume(length);
        return text;
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::streambuf buffer_;
};

std::size_t entriesIn(const std::string& folder)
{
    return static_cast<std::size_t>(
        std::distance(boost::filesystem::directory_iterator(folder), boost::filesystem::directory_iterator()));
}

// text as a regular expression that matches just that text.
std::string escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Seconds of a dtime text (HHMMSS or HHMMSS.ffffff).
double secondsOf(const std::string& dtime)
{
    return std::stoi(dtime.substr(0, 2)) * 3600 + std::stoi(dtime.substr(2, 2)) * 60 + std::stod(dtime.substr(4));
}

const std::string name = ":$DEVICE:SYS:NAME";
const std::string counter = ":$DEVICE:CNT";

class Stream : public testing::Test {
protected:
    Stream()
    {
        // Streams find only the items of a connected device.
        HttpClient(machine.port).get("/dev/structure.xml");
    }

    MeasureServer machine{{}, "", probeBinary()};
};

TEST_F(Stream, CsvRowsComeOneChunkEachAnIntervalApart)
{
    ChunkedReply reply(machine.port, "/dev/stream.csv?samples=3&interval=200&" + name + "&:$DEVICE:NONE&" + counter);
    EXPECT_THAT(reply.head, MatchesRegex("HTTP/1.1 200 OK\r\n(.*\r\n)*Content-Type: text/csv\r\n(.*\r\n)*\r\n"));
    EXPECT_THAT(reply.head, HasSubstr("Transfer-Encoding: chunked\r\n"));
    const std::vector<Chunk> chunks = reply.all();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].text, "time,2008...,interval,200,samples,3\n" + name + "," + counter + "\nKVEL-EMU,42\n");
    EXPECT_EQ(chunks[1].text, "KVEL-EMU,42\n");
    EXPECT_EQ(chunks[2].text, "KVEL-EMU,42\n");
    // Each row is read an interval after the one before, so row i cannot arrive before i
    // intervals have passed since the request. Measured from the request, not from the row
    // before: a client slowed down by a busy machine reads a row late, and the next one then
    // seems to follow it sooner.
    for (std::size_t i = 1; i < chunks.size(); ++i)
        EXPECT_GE(chunks[i].arrival - reply.sent, static_cast<int>(i) * std::chrono::milliseconds(200)) << i;
    EXPECT_THAT(machine.server->standardError(),
                HasSubstr("  ### " + name + "\n  ### ERROR ### :$DEVICE:NONE\n  ### " + counter + "\n"));
}

TEST_F(Stream, CsvWithoutItemsAndWithTheDefaults)
{
    // One row by default; without items the rows are empty lines.
    ChunkedReply reply(machine.port, "/dev/stream.csv");
    const std::vector<Chunk> chunks = reply.all();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].text, "time,2008...,interval,1,samples,1\n\n\n");
}

TEST_F(Stream, ZdatOfOneRowIsOnePieceOfText)
{
    ChunkedReply reply(machine.port, "/dev/stream.zdat?samples=1&" + counter);
    EXPECT_THAT(reply.head, HasSubstr("Content-Type: application/zdat\r\n"));
    const std::vector<Chunk> chunks = reply.all();
    ASSERT_EQ(chunks.size(), 1u);
    const std::string time = R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{6})?)";
    EXPECT_THAT(chunks[0].text,
                MatchesRegex(escaped(R"(<?xml version="1.0"?>)") + "\n" + R"(<zdat time=")" + time +
                             R"(Z" localtime=")" + time + R"(" interval="1" samples="1">)" + "\n<structure>\n" +
                             escaped(R"(<folder name="$DEVICE"><folder name="SYS">)"
                                     R"(<data name="NAME" type="17" bank="3" size="16" id="1" linkid="0x00030000">)"
                                     R"(KVEL-EMU</data></folder>)"
                                     R"(<data name="CNT" type="48" bank="2" size="1" id="2" linkid="0x00020000">42)"
                                     R"(</data></folder>)") +
                             "\n</structure>\n<samples>\n" + escaped(R"(<value path=":$DEVICE:CNT"/>)") + "\n" +
                             R"(<row dtime="[0-9]{6}(\.[0-9]{6})?">42</row>)" + "\n</samples>\n</zdat>"));
    // The block that traces a zdat stream, read by people following the log: misspelling and
    // trailing blanks included.
    EXPECT_THAT(machine.server->standardError(),
                HasSubstr("  ### Parsing request ### \n"
                          "  ###   querryVars[i]: samples=1\n  ###   entryPath: samples=1\n"
                          "  ###   querryVars[i]: " +
                          counter + "\n  ###   entryPath: " + counter + "\n  ### " + counter +
                          "\n  ### generating reply interval=1 samples=1 ### \n  ### start answer ### \n"));
}

TEST_F(Stream, ZdatRowsKeepToTheirSchedule)
{
    ChunkedReply reply(machine.port, "/dev/stream.zdat?samples=4&interval=100&" + name + "&" + counter);
    const std::vector<Chunk> chunks = reply.all();
    ASSERT_EQ(chunks.size(), 4u);
    const std::regex row(R"re(<row dtime="([0-9]{6}(\.[0-9]{6})?)">KVEL-EMU 42</row>\n)re");
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_search(chunks[i].text, match, row)) << chunks[i].text;
        // A row is read at its time in the schedule, never before.
        EXPECT_GE(secondsOf(match[1]), 0.1 * static_cast<double>(i) - 1e-6) << i;
    }
    EXPECT_THAT(chunks[3].text, testing::EndsWith("</row>\n</samples>\n</zdat>"));
}

TEST_F(Stream, NegativeOrNonNumericCountsAreRefused)
{
    HttpClient client(machine.port);
    for (const char* query : {"samples=-1", "interval=-5", "samples=x", "interval=", "samples=1%200"}) {
        const HttpReply reply = client.get(std::string("/dev/stream.csv?") + query);
        EXPECT_EQ(reply.status, 500u) << query;
        EXPECT_THAT(reply.body, testing::Not(HasSubstr("time,"))) << query;
    }
}

TEST_F(Stream, ItemsAreLookedUpAgainAfterAReconnect)
{
    ChunkedReply reply(machine.port, "/dev/stream.csv?samples=0&interval=20&" + counter);
    EXPECT_THAT(reply.next().text, HasSubstr("\n42\n"));
    // A logout reconnects the device, which builds its tree anew.
    HttpClient(machine.port).get("/dev/security.xml?action=logout");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reply.next().text, "42\n");
    reply.close();
}

TEST_F(Stream, AClientThatGoesAwayLeavesNothingBehind)
{
    const std::string pid = std::to_string(machine.server->pid());
    const std::string fds = "/proc/" + pid + "/fd";
    const std::string threads = "/proc/" + pid + "/task";
    // A leak shows as more than the count before; fewer is an earlier connection that the
    // server let go of only now, which a slow (sanitizer) build makes likely.
    const auto settled = [&](std::size_t fdCount, std::size_t threadCount) {
        const auto back = [&] { return entriesIn(fds) <= fdCount && entriesIn(threads) <= threadCount; };
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!back() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return back();
    };
    std::size_t fdCount = entriesIn(fds);
    do {
        fdCount = entriesIn(fds);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (entriesIn(fds) != fdCount);
    // Counted once the connection of the fixture's first request is gone.
    const std::size_t threadCount = entriesIn(threads);

    for (const char* kind : {"csv", "zdat"}) {
        ChunkedReply reply(machine.port, std::string("/dev/stream.") + kind + "?samples=0&interval=10&" + counter);
        for (int i = 0; i < 3; ++i)
            reply.next();
        EXPECT_GT(entriesIn(fds), fdCount) << kind;
        reply.close();
        EXPECT_TRUE(settled(fdCount, threadCount))
            << kind << ": " << entriesIn(fds) << " descriptors (" << fdCount << " before), " << entriesIn(threads)
            << " threads (" << threadCount << " before)";
    }
}

} // namespace
