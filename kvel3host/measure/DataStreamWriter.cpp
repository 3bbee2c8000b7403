/*
 * Streams repeated readings of device entries as a chunked HTTP response. send parses the query
 * into an interval, a sample count and entry paths, then writes the head and the first row. Each
 * written chunk calls written, which waits in steps of at most closeCheckPeriod and then sends the
 * next row, until the samples run out or the connection closes. Only the handler of the pending
 * write or timer holds the shared_ptr to the stream. Entries are looked up again whenever the
 * device's generation changes.
 */
#include "DataStreamWriter.h"

#include "device/Device.h"
#include "MeasureTrace.h"
#include "ParameterParts.h"

#include "movra/text/prefix.h"

#include "pion/net/HTTPTypes.hpp"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace {

const std::string intervalPrefix = "interval=";
const std::string samplesPrefix = "samples=";

// How often a waiting stream looks whether the server has closed its connection, so that a
// stopping server need not wait out a long interval.
constexpr std::chrono::milliseconds closeCheckPeriod(100);

// lexical_cast throws on text that is not a number or is out of range; a negative value throws
// invalid_argument, so "interval=-5" fails here.
std::int32_t countOf(const std::string& text, const char* what)
{
    const std::int32_t value = boost::lexical_cast<std::int32_t>(text);
    if (value < 0)
        throw std::invalid_argument(std::string("negative ") + what + ": " + text);
    return value;
}

} // namespace

DataStreamWriter::DataStreamWriter(Device* device, const char* contentType) : device(device), contentType_(contentType)
{}

DataStreamWriter::~DataStreamWriter() = default;

void DataStreamWriter::send(const pion::net::TCPConnectionPtr& connection, const pion::net::HTTPRequestPtr& request)
{
    // The finished handler holds the connection only: the stream itself lives on in its
    // pending write or wait and nowhere else.
    writer = pion::net::HTTPResponseWriter::create(connection, request, [connection] { connection->finish(); });
    writer->getResponse().setContentType(contentType_);

    start = Clock::now();
    beginParsing();
    {
        // The items found belong to the tree of this moment.
        boost::recursive_mutex::scoped_lock locked(device->mutex);
        generation_ = device->generation();
        for (const std::string& part : splitParameters(request->getQueryString())) {
            const std::string decoded = pion::net::HTTPTypes::url_decode(part);
            traceQueryPart(part, decoded);
            if (movra::text::startsWith(decoded, intervalPrefix)) {
                interval = countOf(decoded.substr(intervalPrefix.size()), "interval");
            } else if (movra::text::startsWith(decoded, samplesPrefix)) {
                // A later setting overrides an earlier one. samples=0 never counts down in
                // sendRow, so that stream runs until its connection closes.
                samples = countOf(decoded.substr(samplesPrefix.size()), "samples");
            } else if (FolderEntry* entry = device->findEntry(decoded)) {
                entries.push_back(entry);
                paths.push_back(decoded);
                traceStreamPath(std::cerr, decoded);
            } else {
                // An unknown path gets no column, which keeps paths and entries index-aligned.
                traceStreamPathUnknown(std::cerr, decoded);
            }
        }
    }
    endParsing();

    // The timer is created on the connection's strand.
    timer_ = std::make_unique<boost::asio::steady_timer>(connection->getStrand());
    writeHead();
    sendRow();
}

void DataStreamWriter::sendRow()
{
    try {
        // A closed connection makes this row the last, so the final chunk ends the response.
        if (!writer->getTCPConnection()->is_open())
            samples = 1;
        const bool last = samples == 1;
        writeRow(readValues(), last);
        if (last) {
            writer->sendFinalChunk();
            return;
        }
        // Example: samples 3 sends rows at 3 and 2, then the last row at 1, three rows in all.
        if (samples > 1)
            --samples;
        // The captured shared_ptr keeps the stream alive until the write completes.
        writer->sendChunk(
            [self = shared_from_this()](const boost::system::error_code& error) { self->written(error); });
    } catch (const std::exception&) {
        // No further row or chunk: the client sees the response cut off.
        traceBrokenResponse(std::cerr);
        writer->getTCPConnection()->close();
    }
}

std::vector<std::string> DataStreamWriter::readValues()
{
    boost::recursive_mutex::scoped_lock locked(device->mutex);
    // Entry pointers belong to the tree they were found in; a new generation means they must be
    // looked up again by path.
    if (device->generation() != generation_)
        lookUpEntries();
    // The device exchange is skipped when no path resolves or the device is not connected; values
    // then come only from getValueText.
    const bool any = std::any_of(entries.begin(), entries.end(), [](const FolderEntry* entry) { return entry; });
    if (any && device->isConnected()) {
        for (FolderEntry* entry : entries) {
            if (entry != nullptr)
                device->requestEntryUpdate(entry);
        }
        device->handleUpdateRequests();
        // A link that failed in the exchange has taken the tree with it.
        if (device->generation() != generation_)
            lookUpEntries();
    }
    std::vector<std::string> values;
    values.reserve(entries.size());
    // A null entry yields empty text, so every row has one field per path.
    for (FolderEntry* entry : entries)
        values.push_back(entry != nullptr ? device->getValueText(entry) : std::string());
    return values;
}

void DataStreamWriter::lookUpEntries()
{
    // The mutex is recursive, so readValues can call this while it already holds the lock.
    boost::recursive_mutex::scoped_lock locked(device->mutex);
    generation_ = device->generation();
    entries.clear();
    for (const std::string& path : paths)
        entries.push_back(device->findEntry(path));
}

void DataStreamWriter::written(const boost::system::error_code& error)
{
    // Empties the sent row out of the writer, so the next chunk holds only the next row.
    writer->clear();
    if (error) {
        end();
        return;
    }
    // An interval of zero or less sends rows back to back.
    if (interval <= 0) {
        sendRow();
        return;
    }
    waitUntil(nextRowTime(Clock::now()));
}

void DataStreamWriter::waitUntil(Clock::time_point due)
{
    if (!writer->getTCPConnection()->is_open()) {
        end();
        return;
    }
    const Clock::time_point now = Clock::now();
    if (due <= now) {
        sendRow();
        return;
    }
    // Example: with the due time 2 s away, the stream sleeps 100 ms at a time and checks the
    // connection about 20 times.
    timer_->expires_at(std::min(due, now + closeCheckPeriod));
    // On cancellation nothing is scheduled, so the last shared_ptr goes away with this handler.
    timer_->async_wait([self = shared_from_this(), due](const boost::system::error_code& error) {
        // Cancelled: the server is going away with its work.
        if (!error)
            self->waitUntil(due);
    });
}

void DataStreamWriter::end()
{
    // Clearing first means the final chunk carries no leftover row.
    writer->clear();
    writer->sendFinalChunk();
}
