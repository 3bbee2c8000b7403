/*
 * Accounts body memory under one mutex per budget. Shares take bytes through grow and give them
 * all back in their destructor, which keeps held, the per-client map and each share's count in
 * step.
 */
#include "pion/net/BodyBudget.hpp"

namespace pion::net {

void BodyBudget::setLimit(std::size_t limit)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->limit = limit;
}

std::size_t BodyBudget::getLimit() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->limit;
}

std::size_t BodyBudget::getHeld() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->held;
}

BodyBudget::Share::~Share()
{
    if (held_ == 0)
        return;
    std::lock_guard<std::mutex> lock(budget_->mutex);
    budget_->held -= held_;
    // Always found, because a share holding bytes put them under its client in grow.
    const auto client = budget_->held_by_client.find(client_);
    client->second -= held_;
    if (client->second == 0)
        budget_->held_by_client.erase(client);
}

bool BodyBudget::Share::grow(std::size_t bytes)
{
    if (bytes == 0)
        return true;
    std::lock_guard<std::mutex> lock(budget_->mutex);
    const std::size_t limit = budget_->limit;
    // With a limit of 1000, a client may hold 250; a client already holding 200 is refused
    // grow(100), since 200 > 250 - 100.
    const std::size_t client_limit = limit / CLIENT_PARTS;
    std::size_t& by_client = budget_->held_by_client[client_];
    // Written as subtractions, which cannot wrap once bytes ≤ client_limit ≤ limit, so no sum can
    // overflow.
    if (bytes > client_limit || by_client > client_limit - bytes || budget_->held > limit - bytes) {
        // operator[] may have just added a zero entry; erasing it keeps the map to clients that
        // hold something.
        if (by_client == 0)
            budget_->held_by_client.erase(client_);
        return false;
    }
    budget_->held += bytes;
    by_client += bytes;
    held_ += bytes;
    return true;
}

} // namespace pion::net
