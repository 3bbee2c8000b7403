/*
 * Runs the accept loop, the connection-limit policy and the worker pool for TCPServer. start
 * builds a fresh io_context, an acceptor on its own strand and two timers sharing that strand,
 * then the workers run the context. acceptNext and onAccept chain on that strand: each accepted
 * connection is admitted per client address, tracked as a weak pointer and handed to
 * handleConnection on the connection's own strand. The sweeper runs on the same strand every
 * period; it drops destroyed connections, fires passed deadlines, clears the report flags and
 * resumes a paused accept. stop closes the acceptor and connections and releases the work guard,
 * join waits for the workers, and shutdown also frees what the context still held.
 */
#include "pion/net/TCPServer.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <chrono>
#include <utility>

#include <unistd.h>

namespace pion::net {

namespace {
// After stop, workers get this long to run out of work on their own (a closed connection
// ends its reads and writes at once); then the remaining queued work is abandoned. A handler
// that is running is always waited for.
constexpr std::chrono::seconds STOP_GRACE{2};
// How often connections are checked for a passed deadline, and a paused accept for a free place.
constexpr std::chrono::milliseconds SWEEP_PERIOD{100};
// After a failed accept: the connection stays queued in the kernel, so trying again at once
// would fail again at once, as often as the processor allows.
constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{100};
// Accepts that fail no more often than this belong to separate episodes, each reported once;
// within an episode a descriptor that comes free now and then does not make it a new one.
constexpr std::chrono::milliseconds ACCEPT_EPISODE_GAP{500};
// At the connection limit, a connection that has waited this long for a request (it has not
// sent a whole head) gives way to a new one: idle connections cannot hold every place.
constexpr std::chrono::seconds IDLE_GIVES_WAY_AFTER{1};
// Caps the seconds a body earns in givesWayFrom at 31,536,000, so adding them to a time point
// cannot overflow steady_clock's range.
constexpr double SECONDS_A_YEAR = 365.0 * 24 * 60 * 60;
} // namespace

// bound_port_ starts as the configured port, so getPort reports it until start reads back the port
// actually bound.
TCPServer::TCPServer(const boost::asio::ip::tcp::endpoint& endpoint) : endpoint_(endpoint), bound_port_(endpoint.port())
{}

TCPServer::TCPServer(unsigned port) : TCPServer(boost::asio::ip::tcp::endpoint(boost::asio::ip::tcp::v4(), port)) {}

TCPServer::~TCPServer()
{
    // When a derived destructor already called shutdown, stop and join return at once here, since
    // listening_ is false and workers_ is empty. Virtual calls made from here reach only the base
    // versions.
    shutdown();
}

void TCPServer::start()
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    // A second start while listening does nothing. The lock also orders start against stop and
    // join.
    if (listening_)
        return;
    // The workers of an earlier run must be gone before their io_context is replaced.
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
    // The timers and the acceptor belong to the old io_context, so they are destroyed before it is
    // replaced.
    sweep_timer_.reset();
    retry_timer_.reset();
    acceptor_.reset();
    io_ = std::make_unique<boost::asio::io_context>(static_cast<int>(num_threads_));
    // The acceptor and both timers share one strand, so acceptNext, onAccept and the sweeper never
    // run at once. This is why accept_paused_ and the report flags need no lock.
    acceptor_ = std::make_unique<boost::asio::ip::tcp::acceptor>(boost::asio::make_strand(*io_));
    sweep_timer_ = std::make_unique<boost::asio::steady_timer>(acceptor_->get_executor());
    retry_timer_ = std::make_unique<boost::asio::steady_timer>(acceptor_->get_executor());
    // A new run starts with no pause and nothing reported, so reaching the limit again is logged
    // again.
    accept_paused_ = limit_reported_ = client_refused_ = client_limit_reported_ = false;
    last_accept_failure_ = {};
    try {
        // A handed-over descriptor is used only once: exchange leaves -1, so the next start binds
        // the endpoint unless setListeningSocket is called again. When assign fails, the
        // descriptor is closed here because nothing else owns it any more.
        if (listening_socket_ >= 0) {
            const int descriptor = std::exchange(listening_socket_, -1);
            boost::system::error_code ec;
            acceptor_->assign(endpoint_.protocol(), descriptor, ec);
            if (ec) {
                ::close(descriptor);
                throw boost::system::system_error(ec, "assign");
            }
        } else {
            acceptor_->open(endpoint_.protocol());
            acceptor_->set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
            acceptor_->bind(endpoint_);
            acceptor_->listen(boost::asio::socket_base::max_listen_connections);
        }
        // With port 0 the kernel picks a port, and the port read back here is what getPort then
        // reports.
        bound_port_ = acceptor_->local_endpoint().port();
    } catch (const std::exception& e) {
        PION_LOG_ERROR(logger_, "Unable to bind to port " << endpoint_.port() << ": " << e.what());
        // Everything built for this run is dropped again and listening_ is still false, so start
        // can simply be retried.
        sweep_timer_.reset();
        retry_timer_.reset();
        acceptor_.reset();
        io_.reset();
        throw;
    }
    beforeStarting();
    // Keeps run from returning while nothing is queued; stop releases it so the workers can leave
    // once their work runs out.
    work_ =
        std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(io_->get_executor());
    {
        std::lock_guard<std::mutex> workers_lock(workers_mutex_);
        stop_requested_ = false;
        // Set before any thread exists, so join's wait for zero running workers cannot succeed
        // before the workers have even started.
        running_workers_ = num_threads_;
    }
    listening_ = true;
    // The first accept and the first sweep are posted onto the acceptor's strand, so every piece
    // of acceptor state stays on that strand.
    boost::asio::dispatch(acceptor_->get_executor(), [this] {
        acceptNext();
        sweepLater();
    });
    for (std::size_t i = 0; i < num_threads_; ++i)
        workers_.emplace_back([this] { runWorker(); });
}

void TCPServer::setListeningSocket(int descriptor)
{
    std::lock_guard<std::mutex> lock(state_mutex_);
    // A descriptor handed over earlier and never used is still owned by the server, so it is
    // closed before being replaced.
    if (listening_socket_ >= 0)
        ::close(listening_socket_);
    listening_socket_ = descriptor;
}

void TCPServer::runWorker()
{
    // An exception thrown from a handler unwinds run; the worker logs it and calls run again, so
    // the pool keeps its size. A normal return from run (no work left, or the context stopped)
    // ends the loop.
    for (;;) {
        try {
            io_->run();
            break;
        } catch (const std::exception& e) {
            PION_LOG_ERROR(logger_, "Exception in a worker thread: " << e.what());
        } catch (...) {
            PION_LOG_ERROR(logger_, "Unknown exception in a worker thread");
        }
    }
    // join waits on this count, up to STOP_GRACE, to learn when all workers have left run.
    std::lock_guard<std::mutex> lock(workers_mutex_);
    --running_workers_;
    workers_changed_.notify_all();
}

void TCPServer::acceptNext()
{
    if (!listening_ || !acceptor_->is_open())
        return;
    TCPConnectionPtr connection =
        TCPConnection::create(*io_, [this](const TCPConnectionPtr& finished) { finishConnection(finished); });
    // The completion captures the connection, which keeps it alive until onAccept runs.
    acceptor_->async_accept(connection->getSocket(),
                            [this, connection](const boost::system::error_code& ec) { onAccept(connection, ec); });
}

void TCPServer::onAccept(const TCPConnectionPtr& connection, const boost::system::error_code& ec)
{
    // operation_aborted means stop closed the acceptor. No further accept is started, which ends
    // the loop.
    if (ec == boost::asio::error::operation_aborted || !listening_)
        return;
    if (ec == boost::asio::error::connection_aborted) {
        acceptNext(); // the client gave up while it waited: nothing is short
        return;
    }
    // The first failure always logs, since last_accept_failure_ starts at the clock's epoch. Under
    // a lasting failure, retries come every 100 ms, each within 500 ms of the one before, so they
    // stay silent; a new failure after a gap longer than 500 ms logs again.
    if (ec) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_accept_failure_ > ACCEPT_EPISODE_GAP) {
            PION_LOG_WARN(logger_, "Accept failed: " << ec.message() << "; trying again every "
                                                     << ACCEPT_RETRY_PAUSE.count()
                                                     << " ms, without a word while it keeps failing");
        }
        last_accept_failure_ = now;
        retry_timer_->expires_after(ACCEPT_RETRY_PAUSE);
        // No accept is pending while the timer waits. A cancelled wait, from stop, ends the loop.
        retry_timer_->async_wait([this](const boost::system::error_code& wait_ec) {
            if (!wait_ec)
                acceptNext();
        });
        return;
    }
    boost::system::error_code endpoint_ec;
    // This fails when the client has already reset the connection; such a connection is closed
    // without ever being tracked.
    const auto remote = connection->getSocket().remote_endpoint(endpoint_ec);
    if (!endpoint_ec)
        connection->setRemoteAddress(remote.address());
    if (endpoint_ec || !admit(connection)) {
        boost::system::error_code ignored;
        connection->getSocket().close(ignored);
    } else {
        boost::system::error_code ignored;
        connection->getSocket().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
        // Tracked before it is handed to its strand, so it already counts for the limit and for
        // admit at the next accept.
        track(connection);
        // The lambda is mutable because handleConnection takes a non-const reference to its copy.
        boost::asio::dispatch(connection->getStrand(),
                              [this, handed = connection]() mutable { handleConnection(handed); });
    }
    // For example, with a limit of 500 and this accept making 501 open connections, the connection
    // that gave way first is closed and accepting goes on. If none has given way, the count stays
    // at or above the limit and the check below pauses accepting.
    const auto now = std::chrono::steady_clock::now();
    if (openConnections() > max_connections_) {
        if (const TCPConnectionPtr yielding = firstToGiveWay(now))
            yielding->close(); // the new connection takes its place
    }
    if (openConnections() >= max_connections_) {
        if (!limit_reported_) {
            PION_LOG_WARN(logger_, "Connection limit of "
                                       << max_connections_.load()
                                       << " reached; new connections wait until one closes, or take the place of one "
                                          "that has waited "
                                       << IDLE_GIVES_WAY_AFTER.count()
                                       << " s for its request or sends its body slower than " << min_body_rate_.load()
                                       << " bytes/s");
            limit_reported_ = true;
        }
        // A connection that has already given way means the next accept can take its place, so
        // accepting continues. Otherwise no accept is left pending, and only the sweeper can start
        // one again.
        if (!firstToGiveWay(now)) {
            accept_paused_ = true; // the sweeper resumes
            return;
        }
    }
    acceptNext();
}

void TCPServer::setMinimumBodyRate(std::size_t bytes_per_second, std::chrono::milliseconds grace)
{
    min_body_rate_ = bytes_per_second;
    body_rate_grace_ms_ = grace.count();
}

std::optional<std::chrono::steady_clock::time_point> TCPServer::givesWayFrom(const TCPConnection& connection) const
{
    // A connection waiting for its request gives way one second after the wait began; the body
    // rule applies only when it is not waiting.
    if (const auto since = connection.awaitingRequestSince())
        return *since + IDLE_GIVES_WAY_AFTER;
    const std::size_t rate = min_body_rate_;
    const auto body = connection.bodyProgress();
    if (!body || rate == 0)
        return std::nullopt;
    // Its first seconds, then a second for every `rate` bytes that have come (kept to a year,
    // far beyond any body time, so that the sum cannot overflow).
    const std::chrono::duration<double> earned(
        std::min(static_cast<double>(body->bytes) / static_cast<double>(rate), SECONDS_A_YEAR));
    return body->since + std::chrono::milliseconds(body_rate_grace_ms_.load()) +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(earned);
}

TCPConnectionPtr TCPServer::firstToGiveWay(std::chrono::steady_clock::time_point now) const
{
    TCPConnectionPtr first;
    // Starting at now excludes connections that give way only later. Because the comparison is <=,
    // a tie goes to the connection later in the list.
    auto first_from = now;
    std::lock_guard<std::mutex> lock(connections_mutex_);
    for (const auto& weak : connections_) {
        TCPConnectionPtr connection = weak.lock();
        if (!connection || !connection->is_open())
            continue;
        const auto from = givesWayFrom(*connection);
        if (from && *from <= first_from) {
            first_from = *from;
            first = std::move(connection);
        }
    }
    return first;
}

bool TCPServer::admit(const TCPConnectionPtr& connection)
{
    // The new connection is not tracked yet, so it is not in the count. With a limit of 500 the
    // share is 250, so a client already holding 250 is refused.
    const boost::asio::ip::address& client = connection->getRemoteAddress();
    std::size_t held = 0;
    {
        std::lock_guard<std::mutex> lock(connections_mutex_);
        for (const auto& weak : connections_) {
            const TCPConnectionPtr open = weak.lock();
            if (open && open->is_open() && open->getRemoteAddress() == client)
                ++held;
        }
    }
    if (held < getMaxConnectionsPerClient())
        return true;
    // Tells the sweeper that a refusal happened in this period, which keeps the warning suppressed
    // for another period.
    client_refused_ = true;
    if (!client_limit_reported_) {
        PION_LOG_WARN(logger_, "Client " << client.to_string() << " holds " << held
                                         << " connections, its share of the limit; further ones are closed");
        client_limit_reported_ = true;
    }
    return false;
}

// Counts only open connections, unlike getConnections, which also counts closed ones that are
// still alive.
std::size_t TCPServer::openConnections() const
{
    std::lock_guard<std::mutex> lock(connections_mutex_);
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(), [](const boost::weak_ptr<TCPConnection>& c) {
            const TCPConnectionPtr open = c.lock();
            return open && open->is_open();
        }));
}

void TCPServer::sweepLater()
{
    sweep_timer_->expires_after(SWEEP_PERIOD);
    sweep_timer_->async_wait([this](const boost::system::error_code& ec) {
        if (ec || !listening_)
            return;
        const auto now = std::chrono::steady_clock::now();
        std::vector<TCPConnectionPtr> open;
        {
            std::lock_guard<std::mutex> lock(connections_mutex_);
            // Only the sweeper removes entries; track just appends, so the list holds expired
            // pointers until a sweep runs.
            connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                              [](const boost::weak_ptr<TCPConnection>& c) { return c.expired(); }),
                               connections_.end());
            for (const auto& weak : connections_) {
                if (TCPConnectionPtr connection = weak.lock())
                    open.push_back(std::move(connection));
            }
        }
        // Called outside connections_mutex_, so the lock is not held while connections close or
        // run their expiry callbacks.
        for (const TCPConnectionPtr& connection : open)
            connection->expireIfDue(now);
        open.clear();
        // A client turned away stays reported while it keeps trying.
        if (!client_refused_)
            client_limit_reported_ = false;
        client_refused_ = false;
        const bool room = openConnections() < max_connections_;
        // Room for a whole period: the next time the limit is reached is worth a word.
        if (room && !accept_paused_)
            limit_reported_ = false;
        // Accepting resumes when there is room, or when some connection has given way and can be
        // replaced.
        if (accept_paused_ && (room || firstToGiveWay(now))) {
            accept_paused_ = false;
            acceptNext();
        }
        // Reschedules itself each period; the cancel in stop ends the chain with an error.
        sweepLater();
    });
}

void TCPServer::track(const TCPConnectionPtr& connection)
{
    std::lock_guard<std::mutex> lock(connections_mutex_); // the sweeper drops the closed ones
    connections_.push_back(connection);
}

std::size_t TCPServer::getConnections() const
{
    std::lock_guard<std::mutex> lock(connections_mutex_);
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [](const boost::weak_ptr<TCPConnection>& c) { return !c.expired(); }));
}

void TCPServer::handleConnection(TCPConnectionPtr& connection)
{
    // The base server has no protocol, so every connection is closed; derived servers override
    // this.
    connection->close();
}

void TCPServer::finishConnection(const TCPConnectionPtr& connection)
{
    connection->close();
}

void TCPServer::stop(bool wait_until_finished)
{
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (!listening_)
            return;
        // Cleared first, so an accept or a sweep already queued returns instead of going on.
        listening_ = false;
        // The acceptor and the timers are touched only on their strand, so closing and cancelling
        // are posted there.
        boost::asio::dispatch(acceptor_->get_executor(), [this] {
            boost::system::error_code ignored;
            acceptor_->close(ignored);
            sweep_timer_->cancel();
            retry_timer_->cancel();
        });
        std::vector<TCPConnectionPtr> open;
        {
            std::lock_guard<std::mutex> connections_lock(connections_mutex_);
            for (const auto& weak : connections_) {
                if (TCPConnectionPtr connection = weak.lock())
                    open.push_back(connection);
            }
        }
        // The connections are collected under the lock and closed outside it.
        for (const TCPConnectionPtr& connection : open)
            connection->close();
        open.clear();
        afterStopping();
        // Releasing the guard lets run return once the closed connections have ended their
        // operations.
        work_.reset();
        std::lock_guard<std::mutex> workers_lock(workers_mutex_);
        stop_requested_ = true;
        workers_changed_.notify_all();
    }
    if (wait_until_finished)
        join();
}

void TCPServer::join()
{
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
        if (workers_.empty())
            return;
    }
    {
        std::unique_lock<std::mutex> lock(workers_mutex_);
        // A join called before any stop blocks here until one happens; state_mutex_ is not held
        // meanwhile, so stop can take it.
        workers_changed_.wait(lock, [this] { return stop_requested_; });
        if (!workers_changed_.wait_for(lock, STOP_GRACE, [this] { return running_workers_ == 0; })) {
            // Stopping the context makes run return after the handlers that are already running;
            // queued work stays unrun until io_ is destroyed.
            io_->stop();
        }
    }
    std::lock_guard<std::mutex> lock(state_mutex_);
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
    workers_.clear();
}

void TCPServer::shutdown()
{
    stop();
    join();
    std::lock_guard<std::mutex> lock(state_mutex_);
    sweep_timer_.reset();
    retry_timer_.reset();
    acceptor_.reset();
    io_.reset(); // destroys the work that was never run, and the connections it held
    // A descriptor that was handed over but never used by a start is closed here.
    if (listening_socket_ >= 0)
        ::close(std::exchange(listening_socket_, -1));
}

} // namespace pion::net
