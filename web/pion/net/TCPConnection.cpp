/*
 * Wraps one accepted TCP socket and its strand: writes, closing and timeouts all run on the
 * strand. A write may first try an immediate sendmsg and hand any rest to async_write. Deadlines,
 * request-waiting and body-progress times are kept as steady-clock tick counts, with 0 meaning
 * unset. expireIfDue reads them from outside the strand and then acts on the strand. finish passes
 * the connection to its finished handler or closes it.
 */
#include "pion/net/TCPConnection.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

namespace pion::net {

TCPConnectionPtr TCPConnection::create(boost::asio::io_context& io, ConnectionHandler finished)
{
    return TCPConnectionPtr(new TCPConnection(io, std::move(finished)));
}

TCPConnection::TCPConnection(boost::asio::io_context& io, ConnectionHandler finished)
    : strand_(boost::asio::make_strand(io)), socket_(io), read_buffer_(1 << 20), finished_(std::move(finished))
{}

TCPConnection::~TCPConnection()
{
    boost::system::error_code ignored;
    socket_.close(ignored);
}

void TCPConnection::close()
{
    // open_ drops at once, so a write dispatched before the strand closes the socket already
    // reports not_connected.
    open_ = false;
    boost::asio::dispatch(strand_, [self = shared_from_this()] { self->closeOnStrand(); });
}

void TCPConnection::closeOnStrand()
{
    open_ = false;
    disarmTimer();
    boost::system::error_code ignored;
    socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

void TCPConnection::cancel()
{
    boost::system::error_code ignored;
    socket_.cancel(ignored);
}

bool TCPConnection::clientStoppedSending()
{
    if (!open_ || !socket_.is_open())
        return true;
    char byte;
    // MSG_PEEK leaves the byte in the socket for the next read; MSG_DONTWAIT returns at once when
    // nothing has arrived.
    const ssize_t peeked = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked >= 0)
        return peeked == 0; // 0: the end of the client's stream
    // No data yet (EAGAIN, EWOULDBLOCK) or an interrupted call still counts as a client that may
    // send; any other error counts as stopped.
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

void TCPConnection::finish()
{
    boost::asio::dispatch(strand_, [self = shared_from_this()] {
        if (self->finished_) {
            // The handler receives the connection itself; without one, the connection is simply
            // closed.
            self->finished_(self);
        } else {
            self->closeOnStrand();
        }
    });
}

void TCPConnection::asyncWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                               WriteHandler handler)
{
    dispatchWrite(std::move(buffers), std::move(keep), std::move(handler), false);
}

void TCPConnection::writeAtOnce(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                                WriteHandler handler)
{
    dispatchWrite(std::move(buffers), std::move(keep), std::move(handler), true);
}

void TCPConnection::dispatchWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                                  WriteHandler handler, bool at_once)
{
    boost::asio::dispatch(strand_, [self = shared_from_this(), buffers = std::move(buffers), keep = std::move(keep),
                                    handler = std::move(handler), at_once]() mutable {
        if (!self->open_ || !self->socket_.is_open()) {
            // Posted rather than called, so the handler never runs inside the caller's own call.
            boost::asio::post(self->strand_,
                              [handler = std::move(handler)] { handler(boost::asio::error::not_connected, 0); });
        } else if (at_once) {
            self->writeNowThenStart(std::move(buffers), std::move(keep), std::move(handler));
        } else {
            self->startWrite(std::move(buffers), std::move(keep), std::move(handler));
        }
    });
}

void TCPConnection::writeNowThenStart(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                                      WriteHandler handler)
{
    constexpr std::size_t most_pieces = 8;
    iovec pieces[most_pieces];
    std::size_t total = 0;
    std::size_t count = 0;
    for (const boost::asio::const_buffer& buffer : buffers) {
        if (count == most_pieces)
            break;
        pieces[count].iov_base = const_cast<void*>(buffer.data());
        pieces[count].iov_len = buffer.size();
        total += buffer.size();
        ++count;
    }
    std::size_t written = 0;
    // More than eight buffers skip the immediate send; everything then goes through the background
    // write.
    if (count == buffers.size()) {
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = count;
        // Whatever fails here (a full socket buffer, a broken connection) is met again, and
        // reported, by the write in the background.
        const ssize_t sent = ::sendmsg(socket_.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        written = sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }
    if (written == total) {
        handler(boost::system::error_code(), written);
        return;
    }
    std::vector<boost::asio::const_buffer> rest;
    std::size_t skip = written;
    for (const boost::asio::const_buffer& buffer : buffers) {
        if (skip >= buffer.size()) {
            skip -= buffer.size();
            continue;
        }
        // Example: buffers of 100, 50 and 20 bytes with 120 sent: the first is skipped (skip 20),
        // the second continues 20 bytes in (30 left), the third is kept whole.
        rest.push_back(buffer + skip);
        skip = 0;
    }
    startWrite(std::move(rest), std::move(keep),
               [written, handler = std::move(handler)](const boost::system::error_code& ec, std::size_t n) {
                   // The handler sees the bytes sent at once plus those written in the background.
                   handler(ec, written + n);
               });
}

void TCPConnection::startWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                               WriteHandler handler)
{
    // The deadline is set before the write starts; expireIfDue closes the connection if it passes
    // before the completion disarms it.
    armTimer(write_timeout_);
    boost::asio::async_write(
        socket_, buffers,
        boost::asio::bind_executor(strand_,
                                   [self = shared_from_this(), keep = std::move(keep),
                                    handler = std::move(handler)](const boost::system::error_code& ec, std::size_t n) {
                                       self->disarmTimer();
                                       handler(ec, n);
                                   }));
}

void TCPConnection::setAwaitingRequest(bool awaiting)
{
    // The tick count of now, or 0 when not awaiting; awaitingRequestSince turns it back into a
    // time point.
    awaiting_since_ = awaiting ? std::chrono::steady_clock::now().time_since_epoch().count() : 0;
}

std::optional<std::chrono::steady_clock::time_point> TCPConnection::awaitingRequestSince() const
{
    const auto since = awaiting_since_.load();
    if (since == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since));
}

void TCPConnection::startBody()
{
    body_bytes_ = 0;
    // Counting restarts at zero with each body.
    body_since_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

std::optional<TCPConnection::BodyProgress> TCPConnection::bodyProgress() const
{
    const auto since = body_since_.load();
    if (since == 0)
        return std::nullopt;
    return BodyProgress{std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(since)),
                        body_bytes_.load()};
}

void TCPConnection::armTimer(std::chrono::milliseconds timeout)
{
    armTimer(timeout, nullptr);
}

void TCPConnection::armTimer(std::chrono::milliseconds timeout, std::function<void()> expired)
{
    expired_ = std::move(expired);
    // A single value that expireIfDue can read off the strand; 0 means no deadline, as due reads
    // it.
    deadline_ = (std::chrono::steady_clock::now() + timeout).time_since_epoch().count();
}

void TCPConnection::expireIfDue(std::chrono::steady_clock::time_point now)
{
    const auto due = [this](std::chrono::steady_clock::time_point at) {
        const auto deadline = deadline_.load();
        return deadline != 0 && deadline <= at.time_since_epoch().count();
    };
    if (!due(now))
        return;
    // The operation may have finished (and disarmed) meanwhile: look again on the strand.
    boost::asio::dispatch(strand_, [self = shared_from_this(), due, now] {
        // Checked again on the strand, since the operation may have completed and disarmed the
        // timer meanwhile.
        if (!due(now))
            return;
        if (self->expired_) {
            self->disarmTimer();
            const std::function<void()> expired = std::move(self->expired_);
            // Cleared before the call, so an expired callback that arms a new timer keeps its new
            // callback.
            self->expired_ = nullptr;
            expired();
        } else {
            self->closeOnStrand();
        }
    });
}

std::string TCPConnection::getRemoteIp() const
{
    // Kept from the accept: asking the socket could race with a close on the strand.
    return remote_address_.is_unspecified() ? std::string() : remote_address_.to_string();
}

} // namespace pion::net
