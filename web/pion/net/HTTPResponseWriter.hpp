#pragma once

#include "pion/net/HTTPRequest.hpp"
#include "pion/net/HTTPResponse.hpp"
#include "pion/net/TCPConnection.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

namespace pion::net {

class HTTPResponseWriter;
using HTTPResponseWriterPtr = boost::shared_ptr<HTTPResponseWriter>;

// Builds and sends the response to one request. Text written with << or write is buffered
// until it is sent, either as one response (send) or as chunks (sendChunk, then
// sendFinalChunk). Chunks use chunked transfer coding for HTTP/1.1 clients; a 1.0 client gets
// the plain bytes and the connection is closed at the end. When the response's Content-Length
// is set before the first chunk, the chunks are plain parts of a body of that length instead,
// for every client, and the sender answers for their sum. Sending hands the buffered text to
// the connection, so the buffer is empty afterwards.
//
// Handlers run on the connection's strand. The finished handler runs when the whole response
// is out (or failed); without one, the connection is finished (kept open for the next request
// when keep-alive was asked for, else closed).
class HTTPResponseWriter : public boost::enable_shared_from_this<HTTPResponseWriter> {
public:
    using FinishedHandler = std::function<void(const boost::system::error_code&)>;
    using WriteHandler = TCPConnection::WriteHandler;

    static HTTPResponseWriterPtr create(const TCPConnectionPtr& connection, const HTTPRequest& request);
    static HTTPResponseWriterPtr create(const TCPConnectionPtr& connection, const HTTPRequestPtr& request)
    {
        return create(connection, *request);
    }
    // `finished` may take the error code of the last write, or nothing.
    template <class Handler>
    static HTTPResponseWriterPtr create(const TCPConnectionPtr& connection, const HTTPRequest& request,
                                        Handler finished)
    {
        HTTPResponseWriterPtr writer = create(connection, request);
        writer->finished_ = adaptFinished(std::move(finished));
        return writer;
    }
    template <class Handler>
    static HTTPResponseWriterPtr create(const TCPConnectionPtr& connection, const HTTPRequestPtr& request,
                                        Handler finished)
    {
        return create(connection, *request, std::move(finished));
    }

    HTTPResponse& getResponse() { return response_; }
    const TCPConnectionPtr& getTCPConnection() const { return connection_; }

    HTTPResponseWriter& write(const void* data, std::size_t length)
    {
        content_.append(static_cast<const char*>(data), length);
        return *this;
    }
    HTTPResponseWriter& write(const std::string& text)
    {
        content_ += text;
        return *this;
    }
    // Kept for callers written against the copy-free form; the text is copied all the same,
    // so it need not outlive the send.
    HTTPResponseWriter& writeNoCopy(const std::string& text) { return write(text); }
    // Appends shared text without copying it when nothing else is buffered.
    HTTPResponseWriter& writeShared(std::shared_ptr<const std::string> text);
    HTTPResponseWriter& operator<<(const std::string& text) { return write(text); }
    HTTPResponseWriter& operator<<(const char* text) { return write(std::string(text)); }
    HTTPResponseWriter& operator<<(char c)
    {
        content_ += c;
        return *this;
    }
    template <class T>
    HTTPResponseWriter& operator<<(const T& value)
    {
        std::ostringstream text;
        text << value;
        return write(text.str());
    }
    HTTPResponseWriter& operator<<(std::ostream& (*manipulator)(std::ostream&))
    {
        std::ostringstream text;
        manipulator(text);
        return write(text.str());
    }

    // Discards the buffered text.
    void clear()
    {
        content_.clear();
        shared_content_.reset();
    }
    std::size_t getContentLength() const;

    // A whole response made before: `head` is its status line and headers as
    // HTTPResponse::headText gives them (Content-Length among them), `body` its body (empty for
    // a HEAD request), both kept alive by `keep` until the write is done. Sent as send() sends
    // a response, Connection header included, and the connection is finished afterwards;
    // nothing is built or copied on the way.
    static void sendPrepared(const TCPConnectionPtr& connection, const std::string& head,
                             boost::asio::const_buffer body, std::shared_ptr<const void> keep);

    // The whole response in one piece, with Content-Length; then the finished handler.
    void send();
    // The same, but `handler` (error code, and optionally the bytes written) runs in place of
    // the finished handler.
    template <class Handler>
    void send(Handler handler)
    {
        sendWhole(adaptWrite(std::move(handler)));
    }
    // The buffered text as the next chunk (the head goes first); then `handler`.
    template <class Handler>
    void sendChunk(Handler handler)
    {
        sendPiece(false, adaptWrite(std::move(handler)));
    }
    // The buffered text and the end of the chunked body; then the finished handler, or
    // `handler` in its place.
    void sendFinalChunk();
    template <class Handler>
    void sendFinalChunk(Handler handler)
    {
        sendPiece(true, adaptWrite(std::move(handler)));
    }

private:
    HTTPResponseWriter(const TCPConnectionPtr& connection, const HTTPRequest& request);

    template <class Handler>
    static FinishedHandler adaptFinished(Handler handler)
    {
        if constexpr (std::is_invocable_v<Handler&, const boost::system::error_code&>) {
            return FinishedHandler(std::move(handler));
        } else {
            return [handler](const boost::system::error_code&) mutable { handler(); };
        }
    }
    template <class Handler>
    static WriteHandler adaptWrite(Handler handler)
    {
        if constexpr (std::is_invocable_v<Handler&, const boost::system::error_code&, std::size_t>) {
            return WriteHandler(std::move(handler));
        } else if constexpr (std::is_invocable_v<Handler&, const boost::system::error_code&>) {
            return [handler](const boost::system::error_code& ec, std::size_t) mutable { handler(ec); };
        } else {
            return [handler](const boost::system::error_code&, std::size_t) mutable { handler(); };
        }
    }

    void sendWhole(WriteHandler handler);
    void sendPiece(bool final, WriteHandler handler);
    WriteHandler finishedAsWriteHandler();
    struct OutgoingData;
    void writeOut(std::shared_ptr<OutgoingData> data, WriteHandler handler);
    bool bodyAllowed() const;

    TCPConnectionPtr connection_;
    HTTPResponse response_;
    std::string content_;
    std::shared_ptr<const std::string> shared_content_;
    FinishedHandler finished_;
    bool head_sent_ = false;
    bool chunked_ = false;
};

} // namespace pion::net
