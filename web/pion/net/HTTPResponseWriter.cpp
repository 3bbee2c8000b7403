/*
 * Turns the buffered text of one response into bytes on the wire. The writer keeps the
 * HTTPResponse and the buffered text (content_ and shared_content_). Each send packs head, chunk
 * framing and body into an OutgoingData and hands it to the connection's asyncWrite, which keeps
 * it alive until the write completes. The first send fixes the head and whether chunks are used
 * (head_sent_, chunked_); later pieces reuse that choice. Once the write completes, control passes
 * to the caller's handler, the finished handler or the connection's finish.
 */
#include "pion/net/HTTPResponseWriter.hpp"

#include <cstdio>

namespace pion::net {

namespace {
// The last header of every response and the empty line that ends the head.
const std::string& connectionLine(const TCPConnectionPtr& connection)
{
    // Static, so the reference handed out stays valid for as long as any write that points into
    // it, as sendPrepared relies on.
    static const std::string keep_alive = "Connection: Keep-Alive\r\n\r\n";
    static const std::string close = "Connection: close\r\n\r\n";
    return connection->getKeepAlive() ? keep_alive : close;
}

// A write that failed leaves a connection that is never reused.
void closeAfterFailedWrite(const TCPConnectionPtr& connection, const boost::system::error_code& ec)
{
    // Set before the caller's handler runs, so a finish that would keep the connection for the
    // next request sees the close instead.
    if (ec)
        connection->setLifecycle(TCPConnection::LIFECYCLE_CLOSE);
}
} // namespace

// Owns every string of one write; writeOut passes it as the connection's keep-alive object so the
// buffers stay valid until the write completes.
struct HTTPResponseWriter::OutgoingData {
    std::string head;
    std::string prefix;
    std::string body;
    std::shared_ptr<const std::string> shared_body;
    std::string suffix;

    std::vector<boost::asio::const_buffer> buffers() const
    {
        std::vector<boost::asio::const_buffer> result;
        for (const std::string* part : {&head, &prefix, &body, shared_body.get(), &suffix}) {
            // Empty parts are left out: a piece sent without chunk framing adds no zero-length
            // prefix or suffix buffer.
            if (part != nullptr && !part->empty())
                result.emplace_back(part->data(), part->size());
        }
        return result;
    }
};

HTTPResponseWriterPtr HTTPResponseWriter::create(const TCPConnectionPtr& connection, const HTTPRequest& request)
{
    // The constructor is private so that every writer is owned by a shared_ptr, which
    // shared_from_this in finishedAsWriteHandler requires.
    return HTTPResponseWriterPtr(new HTTPResponseWriter(connection, request));
}

HTTPResponseWriter::HTTPResponseWriter(const TCPConnectionPtr& connection, const HTTPRequest& request)
    : connection_(connection), response_(request)
{}

HTTPResponseWriter& HTTPResponseWriter::writeShared(std::shared_ptr<const std::string> text)
{
    // With nothing buffered the pointer is kept and no bytes are copied; otherwise the held shared
    // text is first copied to the front of content_ so the bytes stay in the order they were
    // written.
    if (content_.empty() && !shared_content_) {
        shared_content_ = std::move(text);
    } else {
        if (shared_content_) {
            content_.insert(0, *shared_content_);
            shared_content_.reset();
        }
        content_ += *text;
    }
    return *this;
}

std::size_t HTTPResponseWriter::getContentLength() const
{
    return content_.size() + (shared_content_ ? shared_content_->size() : 0);
}

bool HTTPResponseWriter::bodyAllowed() const
{
    const unsigned code = response_.getStatusCode();
    // A HEAD answer, a 1xx, 204 or 304 carries no body bytes; any text buffered for it is dropped
    // by the clear() that follows.
    return !response_.isHeadRequest() && code >= 200 && code != HTTPTypes::RESPONSE_CODE_NO_CONTENT &&
           code != HTTPTypes::RESPONSE_CODE_NOT_MODIFIED;
}

HTTPResponseWriter::WriteHandler HTTPResponseWriter::finishedAsWriteHandler()
{
    // The lambda holds the writer, so it lives until its write completes.
    return [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
        if (self->finished_) {
            self->finished_(ec);
        } else {
            self->connection_->finish();
        }
    };
}

void HTTPResponseWriter::sendPrepared(const TCPConnectionPtr& connection, const std::string& head,
                                      boost::asio::const_buffer body, std::shared_ptr<const void> keep)
{
    // The body buffer is omitted when empty; the whole head plus body goes through writeAtOnce,
    // which tries an immediate send before writing in the background.
    connection->setResponseStarted(true);
    const std::string& last = connectionLine(connection);
    std::vector<boost::asio::const_buffer> buffers{boost::asio::buffer(head), boost::asio::buffer(last)};
    if (body.size() > 0)
        buffers.push_back(body);
    connection->writeAtOnce(std::move(buffers), std::move(keep),
                            [connection](const boost::system::error_code& ec, std::size_t) {
                                closeAfterFailedWrite(connection, ec);
                                connection->finish();
                            });
}

void HTTPResponseWriter::send()
{
    sendWhole(finishedAsWriteHandler());
}

void HTTPResponseWriter::sendFinalChunk()
{
    sendPiece(true, finishedAsWriteHandler());
}

void HTTPResponseWriter::sendWhole(WriteHandler handler)
{
    // After chunks have gone out, a whole send only ends the body.
    if (head_sent_) {
        sendPiece(true, std::move(handler));
        return;
    }
    auto data = std::make_shared<OutgoingData>();
    const unsigned code = response_.getStatusCode();
    // Example: five buffered bytes give "Content-Length: 5". For a HEAD request the length is
    // still counted from the buffered text even though bodyAllowed withholds those bytes.
    if (code != HTTPTypes::RESPONSE_CODE_NO_CONTENT && code != HTTPTypes::RESPONSE_CODE_NOT_MODIFIED &&
        !response_.hasHeader(HTTPTypes::HEADER_CONTENT_LENGTH)) {
        response_.addHeader(HTTPTypes::HEADER_CONTENT_LENGTH, std::to_string(getContentLength()));
    }
    data->head = response_.headText();
    data->head += connectionLine(connection_);
    if (bodyAllowed()) {
        data->body = std::move(content_);
        data->shared_body = std::move(shared_content_);
    }
    clear();
    head_sent_ = true;
    writeOut(std::move(data), std::move(handler));
}

// Pieces sent after the first add only framing and body.
void HTTPResponseWriter::sendPiece(bool final, WriteHandler handler)
{
    auto data = std::make_shared<OutgoingData>();
    if (!head_sent_) {
        // A length set by the service makes the pieces plain parts of a body of that length.
        const bool sized = response_.hasHeader(HTTPTypes::HEADER_CONTENT_LENGTH);
        chunked_ = !sized && response_.supportsChunks();
        // Without chunks or a length, only the end of the connection marks the end of the body.
        if (!sized && !chunked_)
            connection_->setLifecycle(TCPConnection::LIFECYCLE_CLOSE);
        data->head = response_.headText();
        if (chunked_)
            data->head += "Transfer-Encoding: chunked\r\n";
        data->head += connectionLine(connection_);
        head_sent_ = true;
    }
    if (bodyAllowed()) {
        const std::size_t length = getContentLength();
        // An empty piece gets no size line, since a zero size would end the body early. Example:
        // 300 bytes give the prefix "12c\r\n".
        if (chunked_ && length > 0) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", length);
            data->prefix = size;
            data->suffix = "\r\n";
        }
        data->body = std::move(content_);
        data->shared_body = std::move(shared_content_);
        // The zero-size chunk and the empty line end the chunked body.
        if (final && chunked_)
            data->suffix += "0\r\n\r\n";
    }
    clear();
    writeOut(std::move(data), std::move(handler));
}

void HTTPResponseWriter::writeOut(std::shared_ptr<OutgoingData> data, WriteHandler handler)
{
    connection_->setResponseStarted(true);
    // The buffers are taken before data is moved into the call, while they still point into the
    // strings data owns.
    auto buffers = data->buffers();
    connection_->asyncWrite(std::move(buffers), std::move(data),
                            [connection = connection_,
                             handler = std::move(handler)](const boost::system::error_code& ec, std::size_t written) {
                                closeAfterFailedWrite(connection, ec);
                                handler(ec, written);
                            });
}

} // namespace pion::net
