#pragma once

#include "pion/net/TCPConnection.hpp"
#include "pion/PionLogger.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pion::net {

// Accepts TCP connections on one endpoint and runs their I/O and handlers on a pool of worker
// threads (eight unless told otherwise). Handlers may block their worker for a long time.
//
// At most getMaxConnections() connections are open at once: at the limit the server stops
// accepting (new clients wait in the kernel's queue) until one closes, or until one gives way:
// one that has waited a short while for a request (TCPConnection::setAwaitingRequest), or one
// whose request body comes slower than a minimum rate once its first seconds have passed
// (TCPConnection::startBody); then a new connection is accepted and the one that gave way
// first is closed in its place. A body that flows at an ordinary pace, and any connection
// below the limit, is never cut for its pace. One client address
// may hold at most half of them (a further connection from it is closed at once), so that a
// single client cannot take every descriptor or every place. When accepting fails (no
// descriptors left and the like) the server tries again after a pause instead of at once,
// and says so once an episode: until accepts have stopped failing for half a second.
class TCPServer {
public:
    static constexpr std::size_t DEFAULT_NUM_THREADS = 8;
    static constexpr std::size_t DEFAULT_MAX_CONNECTIONS = 500;
    // A body's first seconds are free; after them each of these bytes buys it one second more
    // before it gives way at the limit.
    static constexpr std::size_t DEFAULT_MIN_BODY_RATE = 500; // bytes a second
    static constexpr std::chrono::seconds DEFAULT_BODY_RATE_GRACE{5};

    explicit TCPServer(const boost::asio::ip::tcp::endpoint& endpoint);
    explicit TCPServer(unsigned port);
    virtual ~TCPServer();
    TCPServer(const TCPServer&) = delete;
    TCPServer& operator=(const TCPServer&) = delete;

    // Binds and listens, calls beforeStarting and starts the workers. Throws when the
    // endpoint cannot be bound (after an ERROR log line).
    void start();
    // Has the next start() listen on `descriptor`, a socket of the endpoint's protocol that is
    // bound and listening already, instead of binding the endpoint: the server owns it from
    // now on and closes it when it stops. A caller that keeps its port across restarts hands
    // over a duplicate of its own socket.
    void setListeningSocket(int descriptor);
    // Stops listening, closes every open connection and calls afterStopping. Without
    // `wait_until_finished` it returns at once; with it, it waits until the connections are gone.
    void stop(bool wait_until_finished = false);
    // Returns when the server has stopped and its workers have ended, which includes every
    // request handler that was still running.
    void join();

    bool isListening() const { return listening_; }
    // The port actually bound (useful after binding port 0); the configured port before.
    unsigned getPort() const { return bound_port_; }
    // Connections not yet destroyed: the open ones, and closed ones that a handler or an
    // operation still holds.
    std::size_t getConnections() const;

    void setNumThreads(std::size_t threads) { num_threads_ = threads == 0 ? 1 : threads; }
    std::size_t getNumThreads() const { return num_threads_; }

    // 0 counts as 1. Takes effect for the next accept.
    void setMaxConnections(std::size_t connections) { max_connections_ = connections == 0 ? 1 : connections; }
    std::size_t getMaxConnections() const { return max_connections_; }
    // How many of them one client address may hold.
    std::size_t getMaxConnectionsPerClient() const { return std::max<std::size_t>(1, max_connections_ / 2); }

    // At the limit a body gives way once it is behind `bytes_per_second` after its first `grace`
    // (0 bytes a second: bodies never give way).
    void setMinimumBodyRate(std::size_t bytes_per_second, std::chrono::milliseconds grace);

protected:
    // A new connection, on its strand. By default it is closed.
    virtual void handleConnection(TCPConnectionPtr& connection);
    // What TCPConnection::finish does, on the connection's strand. By default: close.
    virtual void finishConnection(const TCPConnectionPtr& connection);
    virtual void beforeStarting() {}
    virtual void afterStopping() {}

    // Stops, joins and drops everything the workers still held. Derived servers call it
    // first thing in their destructor, so that no handler outlives what it uses.
    void shutdown();

    PionLogger logger_{"pion.net.TCPServer"};

private:
    void acceptNext();
    void onAccept(const TCPConnectionPtr& connection, const boost::system::error_code& ec);
    // Whether the client of a new connection holds fewer than its share of the connections.
    bool admit(const TCPConnectionPtr& connection);
    // Since when the connection would give way to a new one at the limit; nothing when it
    // never would in its present state.
    std::optional<std::chrono::steady_clock::time_point> givesWayFrom(const TCPConnection& connection) const;
    // The open connection that gave way first, if any has by `now`.
    TCPConnectionPtr firstToGiveWay(std::chrono::steady_clock::time_point now) const;
    std::size_t openConnections() const;
    void sweepLater();
    void runWorker();
    void track(const TCPConnectionPtr& connection);

    boost::asio::ip::tcp::endpoint endpoint_;
    std::size_t num_threads_ = DEFAULT_NUM_THREADS;
    std::unique_ptr<boost::asio::io_context> io_;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor_;
    std::unique_ptr<boost::asio::steady_timer> sweep_timer_; // on the acceptor's strand
    std::unique_ptr<boost::asio::steady_timer> retry_timer_; // on the acceptor's strand
    std::atomic<std::size_t> max_connections_{DEFAULT_MAX_CONNECTIONS};
    std::atomic<std::size_t> min_body_rate_{DEFAULT_MIN_BODY_RATE};
    std::atomic<long long> body_rate_grace_ms_{
        std::chrono::duration_cast<std::chrono::milliseconds>(DEFAULT_BODY_RATE_GRACE).count()};
    // On the acceptor's strand: accepting waits for a connection to close (and the limit was
    // reported, until a whole sweep period has had room), the last failed accept, a client was
    // turned away since the sweep before (and reported, until a sweep period passes without that).
    bool accept_paused_ = false;
    bool limit_reported_ = false;
    std::chrono::steady_clock::time_point last_accept_failure_{};
    bool client_refused_ = false;
    bool client_limit_reported_ = false;
    std::vector<std::thread> workers_;
    std::atomic<bool> listening_{false};
    std::atomic<unsigned> bound_port_;
    int listening_socket_ = -1; // handed over for the next start; under state_mutex_

    std::mutex state_mutex_; // start, stop, join
    std::mutex workers_mutex_;
    std::condition_variable workers_changed_;
    std::size_t running_workers_ = 0;
    bool stop_requested_ = false;

    mutable std::mutex connections_mutex_;
    std::vector<boost::weak_ptr<TCPConnection>> connections_;
};

} // namespace pion::net
