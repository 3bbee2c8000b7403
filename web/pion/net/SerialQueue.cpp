#include "pion/net/SerialQueue.hpp"

#include <boost/asio/post.hpp>

#include <optional>
#include <utility>

namespace pion::net {

void SerialQueue::run(const Strand& strand, Job job, Drop drop)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_) {
            waiting_.push_back(Waiting{strand, std::move(job), std::move(drop)});
            return;
        }
        busy_ = true;
    }
    runThenNext(job, false);
}

void SerialQueue::runThenNext(const Job& job, bool waited)
{
    // The next job gets its turn also when this one throws.
    struct Next {
        SerialQueue& queue;
        ~Next() { queue.next(); }
    } next_after{*this};
    job(waited);
}

// A waiting job's turn, posted to its strand. A turn that is destroyed unrun (its io_context
// went away first) frees the queue, so that a later start of the server is not stuck behind it.
struct SerialQueue::Turn {
    std::shared_ptr<SerialQueue> queue;
    Job job;

    Turn(std::shared_ptr<SerialQueue> owner, Job waiting) : queue(std::move(owner)), job(std::move(waiting)) {}
    Turn(Turn&&) = default;
    Turn& operator=(Turn&&) = default;
    ~Turn()
    {
        if (!queue)
            return;
        std::lock_guard<std::mutex> lock(queue->mutex_);
        queue->busy_ = false;
    }
    void operator()()
    {
        const std::shared_ptr<SerialQueue> mine = std::move(queue);
        mine->runThenNext(job, true);
    }
};

void SerialQueue::next()
{
    std::optional<Waiting> waiting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (waiting_.empty()) {
            busy_ = false;
            return;
        }
        waiting.emplace(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    boost::asio::post(waiting->strand, Turn(shared_from_this(), std::move(waiting->job)));
}

std::size_t SerialQueue::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}

void SerialQueue::clear()
{
    std::deque<Waiting> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(waiting_);
    }
    for (Waiting& waiting : dropped) {
        if (waiting.drop)
            waiting.drop();
    }
}

} // namespace pion::net
