#include "pion/net/TCPConnection.hpp"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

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

void TCPConnection::finish()
{
    boost::asio::dispatch(strand_, [self = shared_from_this()] {
        if (self->finished_) {
            self->finished_(self);
        } else {
            self->closeOnStrand();
        }
    });
}

void TCPConnection::asyncWrite(std::vector<boost::asio::const_buffer> buffers, std::shared_ptr<const void> keep,
                               WriteHandler handler)
{
    boost::asio::dispatch(strand_, [self = shared_from_this(), buffers = std::move(buffers), keep = std::move(keep),
                                    handler = std::move(handler)]() mutable {
        if (!self->open_ || !self->socket_.is_open()) {
            boost::asio::post(self->strand_,
                              [handler = std::move(handler)] { handler(boost::asio::error::not_connected, 0); });
            return;
        }
        self->armTimer(self->write_timeout_);
        boost::asio::async_write(
            self->socket_, buffers,
            boost::asio::bind_executor(self->strand_, [self, keep = std::move(keep), handler = std::move(handler)](
                                                          const boost::system::error_code& ec, std::size_t n) {
                self->disarmTimer();
                handler(ec, n);
            }));
    });
}

void TCPConnection::armTimer(std::chrono::milliseconds timeout)
{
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
        if (due(now))
            self->closeOnStrand();
    });
}

std::string TCPConnection::getRemoteIp() const
{
    // Kept from the accept: asking the socket could race with a close on the strand.
    return remote_address_.is_unspecified() ? std::string() : remote_address_.to_string();
}

} // namespace pion::net
