/*
 * Keeps the byte image and per-byte request state of one bank, and turns them into link ranges.
 * `allocate` grows both vectors together, and the mark calls set byte states. The builders scan
 * for runs of one state and append a range header per run, with data for writes, within the
 * caller's budgets. The appliers take one reply byte per still-marked byte and mark it clean, so a
 * run split across frames resumes at the returned position.
 */
#include "Bank.h"

#include "ktprot/LinkCommands.h"
#include "ktprot/Protocol.h"
#include "TreeTrace.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <stdexcept>

namespace {

// Whether [address, address + count) lies inside an image of the given size.
bool inside(unsigned address, unsigned count, std::size_t size)
{
    // Summing in 64 bits keeps `address + count` from wrapping. For example, `0xFFFFFFFF + 2`
    // would otherwise look like 1 and pass.
    return std::uint64_t(address) + count <= size;
}

} // namespace

Bank::Bank() = default;

Bank::~Bank() = default;

unsigned Bank::allocate(unsigned count)
{
    const unsigned first = unsigned(data_.size());
    if (count == 0)
        return first;
    // Range headers cannot address beyond `maxImageSize`. The image is left unchanged when this
    // throws.
    if (std::uint64_t(first) + count > maxImageSize)
        throw std::length_error("Bank::allocate - bank image larger than 65536 bytes");
    data_.resize(first + count, unreadByte);
    // The entry that ended the image so far becomes the first added byte's state.
    state_.resize(data_.size() + 1);
    std::fill(state_.begin() + first, state_.end() - 1, std::int32_t(updateRequested));
    // This is the fresh end entry. Allocating 3 bytes at address 5 marks states 5..7 for update
    // and leaves state 8 clean.
    state_.back() = clean;
    return first;
}

void Bank::mark(unsigned address, unsigned count, State to)
{
    if (count == 0 || !inside(address, count, data_.size()))
        return;
    for (unsigned i = address; i < address + count; ++i)
        state_[i] = to;
}

void Bank::markUpdate(unsigned address, unsigned count)
{
    mark(address, count, updateRequested);
}

void Bank::markWrite(unsigned address, unsigned count)
{
    mark(address, count, writeRequested);
}

void Bank::markClean(unsigned address, unsigned count)
{
    mark(address, count, clean);
}

unsigned Bank::withdrawWrites()
{
    unsigned withdrawn = 0;
    for (std::int32_t& state : state_) {
        if (state == writeRequested) {
            state = updateRequested;
            ++withdrawn;
        }
    }
    return withdrawn;
}

void Bank::writeData(const std::uint8_t* source, unsigned address, unsigned count)
{
    if (!inside(address, count, data_.size())) {
        traceBankWriteOutOfBounds(std::cout, address, count, data_.size());
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        data_[address + i] = source[i];
}

void Bank::readData(std::uint8_t* destination, unsigned address, unsigned count) const
{
    if (!inside(address, count, data_.size())) {
        traceBankReadOutOfBounds(std::cout, address, count, data_.size());
        return;
    }
    for (unsigned i = 0; i < count; ++i)
        destination[i] = data_[address + i];
}

bool Bank::findMarked(unsigned& position, State marked) const
{
    const unsigned end = unsigned(data_.size());
    while (position < end && state_[position] != marked)
        ++position;
    return position < end;
}

bool Bank::buildUpdateRequests(unsigned& position, unsigned& headerBudget, int& dataBudget, Protocol& link,
                               std::uint8_t bankNumber) const
{
    for (;;) {
        if (!findMarked(position, updateRequested))
            return true;
        // A range needs a 4-byte header and at least one data byte. Returning false leaves
        // position on the unsent byte, still marked, for the next frame.
        if (headerBudget < 4 || dataBudget <= 0)
            return false;
        const unsigned start = position;
        // Bytes 10..13 marked with `dataBudget` 3 give one header (10, 3), and the next call
        // starts at 13.
        do {
            ++position;
            --dataBudget;
        } while (dataBudget > 0 && state_[position] == updateRequested);
        putRangeHeader(link, bankNumber, start, position - start);
        headerBudget -= 4;
    }
}

bool Bank::buildWriteRequests(unsigned& position, unsigned& frameBudget, int& dataBudget, Protocol& link,
                              std::uint8_t bankNumber) const
{
    for (;;) {
        if (!findMarked(position, writeRequested))
            return true;
        // A range is begun only when the frame has room for its 4-byte header and at least two
        // more bytes.
        if (frameBudget < 6 || dataBudget <= 0)
            return false;
        frameBudget -= 4;
        const unsigned start = position;
        do {
            ++position;
            --dataBudget;
            --frameBudget;
        } while (frameBudget != 0 && dataBudget > 0 && state_[position] == writeRequested);
        putRangeHeader(link, bankNumber, start, position - start);
        for (unsigned i = start; i < position; ++i)
            link.putByte(data_[i]);
    }
}

bool Bank::applyReply(unsigned& position, Protocol& link, int& replyBytesLeft, State pending)
{
    for (;;) {
        if (!findMarked(position, pending))
            return true;
        if (replyBytesLeft <= 0)
            return false;
        // Only a byte that takes a reply byte becomes clean. Bytes left when the reply runs out
        // stay marked, and position points at the first of them.
        state_[position] = clean;
        data_[position] = link.takeReplyByte();
        ++position;
        --replyBytesLeft;
    }
}

bool Bank::applyUpdateReply(unsigned& position, Protocol& link, int& replyBytesLeft)
{
    return applyReply(position, link, replyBytesLeft, updateRequested);
}

bool Bank::applyWriteReply(unsigned& position, Protocol& link, int& replyBytesLeft)
{
    return applyReply(position, link, replyBytesLeft, writeRequested);
}
