#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pion::net {

class TCPConnection;
using TCPConnectionPtr = boost::shared_ptr<TCPConnection>;

// One accepted client connection. Every socket operation runs on the connection's strand, so
// the socket is never touched by two threads at once; close, finish and asyncWrite may be
// called from any thread.
class TCPConnection : public boost::enable_shared_from_this<TCPConnection> {
public:
    enum LifecycleType { LIFECYCLE_CLOSE, LIFECYCLE_KEEPALIVE };

    using ConnectionHandler = std::function<void(const TCPConnectionPtr&)>;
    using WriteHandler = std::function<void(const boost::system::error_code&, std::size_t)>;
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

    // `finished` is what `finish` hands the connection to: the server reads the next request
    // or closes it.
    static TCPConnectionPtr create(boost::asio::io_context& io, ConnectionHandler finished);
    ~TCPConnection();

    TCPConnection(const TCPConnection&) = delete;
    TCPConnection& operator=(const TCPConnection&) = delete;

    boost::asio::ip::tcp::socket& getSocket() { return socket_; }
    Strand& getStrand() { return strand_; }
    boost::beast::flat_buffer& getReadBuffer() { return read_buffer_; }

    bool is_open() const { return open_; }
    // On the strand only, while the server is not reading: whether the client has ended its
    // side of the stream or reset the connection, or the connection is closed. Looks without
    // taking anything from the socket. A client that has closed the connection and one that
    // only shut down its sending side and still waits for the answer look the same here (both
    // sent the end of their stream; a closed one resets only when something is written to it),
    // so this cannot tell that nobody is left to read an answer.
    bool clientStoppedSending();
    // Closes the socket; pending operations end with an error.
    void close();
    // On the strand only: ends the pending operations with operation_aborted; the connection
    // stays open.
    void cancel();
    // The response is complete: the connection goes back to its server.
    void finish();

    void setLifecycle(LifecycleType lifecycle) { lifecycle_ = lifecycle; }
    LifecycleType getLifecycle() const { return lifecycle_; }
    bool getKeepAlive() const { return lifecycle_ == LIFECYCLE_KEEPALIVE; }

    // Writes all buffers; `keep` holds their storage until the handler has run. The handler
    // runs on the strand, with an error when the connection was already closed.
    void asyncWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                    WriteHandler handler);

    // As asyncWrite, but the buffers are first offered to the socket at once: when it takes
    // them all, as it takes a small response, the handler runs there and then on the strand,
    // without a trip through the workers' queue; what it does not take goes out as asyncWrite
    // sends it. For a last write of a response only: a handler that began another such write
    // could nest without bound.
    void writeAtOnce(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                     WriteHandler handler);

    // A write that takes longer than this closes the connection.
    void setWriteTimeout(std::chrono::milliseconds timeout) { write_timeout_ = timeout; }

    // On the strand only: after `timeout` the connection may be closed (see expireIfDue)
    // unless disarm comes first.
    void armTimer(std::chrono::milliseconds timeout);
    // The same, but once the time is up `expired` runs on the strand in place of the close.
    void armTimer(std::chrono::milliseconds timeout, std::function<void()> expired);
    void disarmTimer() { deadline_ = 0; }
    // Called now and then by the server from any thread: closes the connection (or runs what
    // armTimer was given in its place) when its deadline has passed.
    void expireIfDue(std::chrono::steady_clock::time_point now);

    // Whether a response has been started for the request being handled, so that an error
    // page never follows a response already on its way.
    void setResponseStarted(bool started) { response_started_ = started; }
    bool isResponseStarted() const { return response_started_; }

    // Whether the connection waits for a request whose head has not come whole (a new one, or
    // one kept alive between requests), and since when; at the connection limit the one that
    // has waited longest may have to give way to a new connection.
    void setAwaitingRequest(bool awaiting);
    // The time of the start of the wait, or nothing when the connection does not wait.
    std::optional<std::chrono::steady_clock::time_point> awaitingRequestSince() const;

    // Whether the server reads a request body, since when, and how many of its bytes have
    // come: at the connection limit one that comes too slowly may have to give way too.
    struct BodyProgress {
        std::chrono::steady_clock::time_point since;
        std::size_t bytes;
    };
    void startBody();
    void bodyArrived(std::size_t bytes) { body_bytes_ += bytes; }
    void endBody() { body_since_ = 0; }
    // Nothing when no body is being read.
    std::optional<BodyProgress> bodyProgress() const;

    // On the strand only: whether the server is reading the next request, so that a second
    // finish of the same response cannot start a second read.
    void setReading(bool reading) { reading_ = reading; }
    bool isReading() const { return reading_; }

    // The client's address, as it was when the connection was accepted; empty before.
    std::string getRemoteIp() const;
    const boost::asio::ip::address& getRemoteAddress() const { return remote_address_; }
    // Called once by the server, before the connection is handed to any other thread.
    void setRemoteAddress(const boost::asio::ip::address& address) { remote_address_ = address; }

private:
    TCPConnection(boost::asio::io_context& io, ConnectionHandler finished);
    void closeOnStrand();
    // asyncWrite or writeAtOnce, on the strand.
    void dispatchWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                       WriteHandler handler, bool at_once);
    // On the strand, with the connection open: what the socket takes at once, then the rest.
    void writeNowThenStart(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                           WriteHandler handler);
    // On the strand, with the connection open: writes all buffers in the background.
    void startWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                    WriteHandler handler);

    Strand strand_;
    boost::asio::ip::tcp::socket socket_;
    std::atomic<std::chrono::steady_clock::rep> deadline_{0};       // 0: no deadline
    std::atomic<std::chrono::steady_clock::rep> awaiting_since_{0}; // 0: not waiting for a request
    std::atomic<std::chrono::steady_clock::rep> body_since_{0};     // 0: no body being read
    std::atomic<std::size_t> body_bytes_{0};
    std::chrono::milliseconds write_timeout_{60000};
    std::function<void()> expired_; // on the strand only; none: the close
    boost::beast::flat_buffer read_buffer_;
    ConnectionHandler finished_;
    std::atomic<bool> open_{true};
    std::atomic<LifecycleType> lifecycle_{LIFECYCLE_CLOSE};
    std::atomic<bool> response_started_{false};
    bool reading_ = false;
    boost::asio::ip::address remote_address_;
};

} // namespace pion::net
