#pragma once

#include "Bank.h"

// Carries all marked bytes of a device's banks to or from the device, frame by frame:
// every frame walks the banks in number order from where the previous frame stopped.
//
//   RangeWalk walk(RangeWalk::update);
//   while (walk.pending(banks)) {
//       link.beginFrame(); link.putByte(linkcmd::readRange);
//       walk.buildFrame(banks, link);
//       link.endFrame();
//       if (link.doTxRx(...) != 0) break;            // marks stay for the next call
//       walk.applyReply(banks, link, link.replyPayloadLength());
//   }
//
// A read frame holds at most 25 ranges and 100 requested bytes; a write frame at most 100
// payload bytes (headers and data) and 100 data bytes.
class RangeWalk {
public:
    enum Kind { update, write };

    static constexpr unsigned frameBudgetLimit = 100;
    static constexpr int dataBudgetLimit = 100;

    explicit RangeWalk(Kind kind);

    // Whether banks remain to be walked. A device with at least one bank gets at least one
    // frame, even with nothing marked.
    bool pending(const BankMap& banks) const;

    // Appends the ranges of one frame to the frame begun on the link. Bank numbers that are
    // missing below the highest one get an empty bank, so every number is visited.
    void buildFrame(BankMap& banks, Protocol& link);

    // Applies the reply payload to the bytes of the frame last built, in request order. A
    // reply longer than the request is used only up to the requested bytes, so it never
    // fills bytes that a later frame asks for; a shorter one leaves the rest marked.
    void applyReply(BankMap& banks, Protocol& link, int payloadLength);

    // Budgets left after the last buildFrame (header or frame budget, data budget).
    unsigned frameBudget() const { return frameBudget_; }
    int dataBudget() const { return dataBudget_; }
    // Bytes the frame last built asked for.
    int requestedBytes() const { return dataBudgetLimit - dataBudget_; }

private:
    Kind kind_;
    int bank_ = 0;
    unsigned position_ = 0;
    int frameStartBank_ = 0;
    unsigned frameStartPosition_ = 0;
    unsigned frameBudget_ = frameBudgetLimit;
    int dataBudget_ = dataBudgetLimit;
};
