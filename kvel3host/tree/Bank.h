#pragma once

#include "typecodes/TypeCodes.h"

#include <cstdint>
#include <map>
#include <vector>

class Protocol;

// Byte image of one device memory bank (the part the data points occupy) with a request
// state per byte. Data points read and write their values here; marked bytes travel to and
// from the device as range requests of the link protocol.
//
// Not locked: used only under the owning device's lock.
class Bank {
public:
    enum State : std::int32_t { clean = 0, updateRequested = 1, writeRequested = 2 };

    // Range headers carry a 16-bit address.
    static constexpr unsigned maxImageSize = typecode::bankBytes;

    // What a byte of the image holds before the device's value has been read into it ('*').
    static constexpr std::uint8_t unreadByte = 0x2A;

    Bank();
    virtual ~Bank();

    // Appends count bytes (`unreadByte`, marked for update) and returns the address of the first.
    // Throws std::length_error when the image would outgrow what a range header can address.
    unsigned allocate(unsigned count);

    // Out-of-range or empty marks are ignored.
    void markUpdate(unsigned address, unsigned count);
    void markWrite(unsigned address, unsigned count);
    void markClean(unsigned address, unsigned count);
    // Every byte still marked for writing is marked to be read instead, and the number of
    // such bytes returned: after a write that did not reach the device, the image holds
    // values the device may not have, and the next read brings back the device's own.
    unsigned withdrawWrites();

    // Copies within bounds; an out-of-range copy is reported on standard output and
    // copies nothing. Neither changes a state.
    void writeData(const std::uint8_t* source, unsigned address, unsigned count);
    void readData(std::uint8_t* destination, unsigned address, unsigned count) const;

    // Range builders append to the frame begun on the link; appliers consume the link's
    // received frame from its reply position on. All return true at the end of the bank
    // (the caller goes on with the next bank at position 0) and false when a budget or the
    // reply is used up (position tells where to go on). Building changes no state.
    bool buildUpdateRequests(unsigned& position, unsigned& headerBudget, int& dataBudget, Protocol& link,
                             std::uint8_t bankNumber) const;
    bool applyUpdateReply(unsigned& position, Protocol& link, int& replyBytesLeft);
    bool buildWriteRequests(unsigned& position, unsigned& frameBudget, int& dataBudget, Protocol& link,
                            std::uint8_t bankNumber) const;
    bool applyWriteReply(unsigned& position, Protocol& link, int& replyBytesLeft);

    const std::vector<std::uint8_t>& data() const { return data_; }
    // One entry per image byte plus a final 0 that ends every run at the end of the image.
    const std::vector<std::int32_t>& state() const { return state_; }

private:
    void mark(unsigned address, unsigned count, State to);
    // Moves position to the next byte in state `marked`; false at the end of the image.
    bool findMarked(unsigned& position, State marked) const;
    bool applyReply(unsigned& position, Protocol& link, int& replyBytesLeft, State pending);

    std::vector<std::uint8_t> data_;
    std::vector<std::int32_t> state_;
};

// A device's bank images by bank number. Map nodes never move, so entries may keep
// pointers to their bank while the whole map is moved or swapped.
using BankMap = std::map<int, Bank>;
