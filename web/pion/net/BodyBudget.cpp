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
    std::lock_guard<std::mutex> lock(budget_->mutex);
    budget_->held -= held_;
}

bool BodyBudget::Share::grow(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(budget_->mutex);
    if (bytes > budget_->limit || budget_->held > budget_->limit - bytes)
        return false;
    budget_->held += bytes;
    held_ += bytes;
    return true;
}

} // namespace pion::net
