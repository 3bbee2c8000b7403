#pragma once

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/HTTPResponseWriter.hpp"
#include "pion/net/TCPConnection.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Device;
class FolderEntry;

// One response that grows row by row while the device is sampled: the query names the data
// items by path, `samples` (rows to send, 0 without end; 1 by default) and `interval`
// (milliseconds between rows; 1 by default). Each row is read from the device when it is due
// and goes out as one HTTP chunk; the next row is scheduled from the completion of that
// write, so only one row of a stream is ever in progress. The stream ends after its last
// row, when a write fails or the connection is closed, or when a row fails.
//
// Held by shared pointers: the pending write or wait keeps it alive, and nothing else does,
// so a stream that ended leaves nothing behind. Waiting takes no worker thread.
//
// The items are looked up again by path whenever the device has dropped or rebuilt its tree
// (a reconnect), so a row never touches an item of a tree that is gone; an item that is no
// longer there gives an empty value. Rows hold the device lock while they read.
class DataStreamWriter : public boost::enable_shared_from_this<DataStreamWriter> {
public:
    virtual ~DataStreamWriter();
    DataStreamWriter(const DataStreamWriter&) = delete;
    DataStreamWriter& operator=(const DataStreamWriter&) = delete;

    // Parses the request, sends the head and the first row. A count or interval that is not
    // a whole decimal int throws boost::bad_lexical_cast, a negative one
    // std::invalid_argument, before anything is sent.
    void send(const pion::net::TCPConnectionPtr& connection, const pion::net::HTTPRequestPtr& request);

protected:
    using Clock = std::chrono::steady_clock;

    DataStreamWriter(Device* device, const char* contentType);

    // Called before the parts of the query are read, for each part, and after them.
    virtual void beginParsing() {}
    virtual void traceQueryPart(const std::string& /*raw*/, const std::string& /*decoded*/) {}
    virtual void endParsing() {}
    // Appends the head to `writer`.
    virtual void writeHead() = 0;
    // Appends one row of value texts to `writer`; `last` when it ends the stream.
    virtual void writeRow(const std::vector<std::string>& values, bool last) = 0;
    // When the next row is due, the previous one having just gone out at `now`.
    virtual Clock::time_point nextRowTime(Clock::time_point now) = 0;

    Device* device; // not owned
    std::int32_t interval = 1;
    std::int32_t samples = 1;
    std::vector<FolderEntry*> entries;
    pion::net::HTTPResponseWriterPtr writer;
    std::vector<std::string> paths; // of `entries`, in the order of the request
    Clock::time_point start;        // when the request was parsed

private:
    // Reads and sends one row, and schedules the next unless it was the last.
    void sendRow();
    std::vector<std::string> readValues();
    void lookUpEntries();
    void written(const boost::system::error_code& error);
    void waitUntil(Clock::time_point due);
    void end();

    const char* contentType_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<boost::asio::steady_timer> timer_;
};
