#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace pion::net {

// The memory that request bodies may take together, from the first byte read until the
// request is destroyed, so that many slow or stalled uploads cannot take the machine's memory
// between them. One client address may hold at most a quarter of it, so that one client's
// uploads cannot take it all from the others. Each request holds a Share that gives its
// bytes back when it goes.
class BodyBudget {
    struct State;

public:
    class Share;
    using SharePtr = std::shared_ptr<Share>;
    using Address = boost::asio::ip::address;

    static constexpr std::size_t CLIENT_PARTS = 4;

    explicit BodyBudget(std::size_t limit) : state_(std::make_shared<State>(limit)) {}

    void setLimit(std::size_t limit);
    std::size_t getLimit() const;
    // Bytes held by all shares.
    std::size_t getHeld() const;

    // An empty share of a request from `client`.
    SharePtr share(const Address& client) const { return std::make_shared<Share>(state_, client); }

    class Share {
    public:
        Share(std::shared_ptr<BodyBudget::State> budget, const Address& client)
            : budget_(std::move(budget)), client_(client)
        {}
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // Takes `bytes` more from the budget; false (and nothing taken) when they would not
        // fit in it or in the client's part of it.
        bool grow(std::size_t bytes);
        std::size_t held() const { return held_; }

    private:
        std::shared_ptr<BodyBudget::State> budget_;
        Address client_;
        std::size_t held_ = 0;
    };

private:
    struct State {
        explicit State(std::size_t limit_bytes) : limit(limit_bytes) {}
        mutable std::mutex mutex;
        std::size_t limit;
        std::size_t held = 0;
        std::map<Address, std::size_t> held_by_client; // only clients that hold something
    };
    std::shared_ptr<State> state_;
};

} // namespace pion::net
