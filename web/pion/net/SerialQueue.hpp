#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pion::net {

// Runs jobs one at a time, in the order they come, each on its own strand. A job that has to
// wait for the one before it is only kept in the queue, so waiting takes no worker thread:
// the next job is posted to its strand when the one before it has returned.
class SerialQueue : public std::enable_shared_from_this<SerialQueue> {
public:
    // Told whether it had to wait behind another job, or ran as soon as it came.
    using Job = std::function<void(bool waited)>;
    using Drop = std::function<void()>;
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

    // Must be called on `strand`. Runs `job` at once when nothing of this queue runs, else
    // queues it; `drop` is what happens instead when the queue is cleared before its turn.
    void run(const Strand& strand, Job job, Drop drop);
    // Drops every job that has not begun (their drop runs, here); the running one goes on.
    void clear();
    // The jobs waiting for their turn now.
    std::size_t waiting() const;

private:
    struct Waiting {
        Strand strand;
        Job job;
        Drop drop;
    };
    struct Turn;
    void runThenNext(const Job& job, bool waited);
    void next();

    mutable std::mutex mutex_;
    bool busy_ = false;
    std::deque<Waiting> waiting_;
};

} // namespace pion::net
