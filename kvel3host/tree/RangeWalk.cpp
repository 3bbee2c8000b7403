/*
 * The walk keeps a cursor, made of a bank number and a position, across frames. buildFrame records
 * where the frame starts and lets each bank in turn add requests until a budget runs out.
 * applyReply starts again at that recorded start and hands the reply bytes to the same banks in
 * the same order.
 */
#include "RangeWalk.h"

#include "ktprot/Protocol.h"

#include <algorithm>

RangeWalk::RangeWalk(Kind kind) : kind_(kind) {}

bool RangeWalk::pending(const BankMap& banks) const
{
    return std::size_t(bank_) < banks.size();
}

void RangeWalk::buildFrame(BankMap& banks, Protocol& link)
{
    // Saving the start lets applyReply visit exactly the ranges this frame requested.
    frameStartBank_ = bank_;
    frameStartPosition_ = position_;
    frameBudget_ = frameBudgetLimit;
    dataBudget_ = dataBudgetLimit;
    while (pending(banks)) {
        Bank& bank = banks[bank_];
        const bool bankDone =
            kind_ == update ? bank.buildUpdateRequests(position_, frameBudget_, dataBudget_, link, std::uint8_t(bank_))
                            : bank.buildWriteRequests(position_, frameBudget_, dataBudget_, link, std::uint8_t(bank_));
        // A bank that ran out of budget part way keeps position_, so the next frame resumes inside
        // it.
        if (!bankDone)
            return;
        position_ = 0;
        ++bank_;
    }
}

void RangeWalk::applyReply(BankMap& banks, Protocol& link, int payloadLength)
{
    int left = std::min(payloadLength, requestedBytes());
    link.startReply();
    unsigned position = frameStartPosition_;
    // Only the first bank resumes mid-way; every later one starts at position 0.
    for (int number = frameStartBank_; left > 0 && std::size_t(number) < banks.size(); ++number, position = 0) {
        Bank& bank = banks[number];
        const bool bankDone =
            kind_ == update ? bank.applyUpdateReply(position, link, left) : bank.applyWriteReply(position, link, left);
        if (!bankDone)
            return;
    }
}
