#pragma once

#include <cstddef>
#include <memory>
#include <mutex>

namespace pion::net {

// The memory that request bodies may take together, from the first byte read until the
// request is destroyed, so that many slow or stalled uploads cannot take the machine's memory
// between them. Each request holds a Share that gives its bytes back when it goes.
class BodyBudget {
    struct State;

public:
    class Share;
    using SharePtr = std::shared_ptr<Share>;

    explicit BodyBudget(std::size_t limit) : state_(std::make_shared<State>(limit)) {}

    void setLimit(std::size_t limit);
    std::size_t getLimit() const;
    // Bytes held by all shares.
    std::size_t getHeld() const;

    // An empty share.
    SharePtr share() const { return std::make_shared<Share>(state_); }

    class Share {
    public:
        explicit Share(std::shared_ptr<BodyBudget::State> budget) : budget_(std::move(budget)) {}
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // Takes `bytes` more from the budget; false (and nothing taken) when they would not fit.
        bool grow(std::size_t bytes);
        std::size_t held() const { return held_; }

    private:
        std::shared_ptr<BodyBudget::State> budget_;
        std::size_t held_ = 0;
    };

private:
    struct State {
        explicit State(std::size_t limit_bytes) : limit(limit_bytes) {}
        mutable std::mutex mutex;
        std::size_t limit;
        std::size_t held = 0;
    };
    std::shared_ptr<State> state_;
};

} // namespace pion::net
