/*
 * Tests Bank, a byte image of one bank with one state entry per byte, and RangeWalk, which turns
 * the marked bytes of a BankMap into read (update) or write frames and applies the replies. The
 * fixture connects a Protocol to a FakeDevice, so every exchange sends real framed requests whose
 * payloads the device records and the tests compare byte by byte. Each range in a payload is four
 * bytes (bank, address high byte, address low byte, count), followed in write frames by the data.
 * As the tests show, state 1 means update requested, 2 write requested and 0 clean, and the state
 * vector holds one more entry than the data, which stays 0.
 */
#include "fake_device.h"
#include "tree/Bank.h"
#include "tree/RangeWalk.h"

#include "ktprot/Protocol.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class BankTest : public ::testing::Test {
protected:
    // The link takes ownership of the device through the unique_ptr, and the raw pointer stays
    // usable for inspection while the link lives; device is declared before link, so it is set
    // before the link is built from it.
    BankTest() : device(new FakeDevice), link(std::unique_ptr<LinkPort>(device)) {}

    // Runs every frame of a read or write exchange, as the device object does.
    void exchange(RangeWalk::Kind kind)
    {
        // The walk decides when the exchange is done; each frame starts with the command byte,
        // 0x40 for update and 0x50 for write, which is what FakeDevice looks at.
        RangeWalk walk(kind);
        while (walk.pending(banks)) {
            link.beginFrame();
            link.putByte(kind == RangeWalk::update ? 0x40 : 0x50);
            walk.buildFrame(banks, link);
            link.endFrame();
            ASSERT_EQ(link.doTxRx(100, 3), 0);
            // The walk is given the reply's payload length so that it can fill only as many bytes
            // as it asked for.
            walk.applyReply(banks, link, link.replyPayloadLength());
        }
    }

    // Marks the bytes of `bank` named in `marked` (all others clean).
    Bank& bankWith(int number, unsigned size, const std::vector<unsigned>& marked,
                   Bank::State state = Bank::updateRequested)
    {
        // operator[] creates the bank if it is missing; a size of 0 with no marks just makes the
        // bank exist, empty.
        Bank& bank = banks[number];
        bank.allocate(size);
        // Freshly allocated bytes come marked for reading, so everything is cleaned first and only
        // the listed addresses are marked, one byte each.
        bank.markClean(0, size);
        for (unsigned address : marked) {
            if (state == Bank::updateRequested)
                bank.markUpdate(address, 1);
            else
                bank.markWrite(address, 1);
        }
        return bank;
    }

    std::vector<Bytes> payloads() const
    {
        std::vector<Bytes> result;
        for (const auto& request : device->requests)
            result.push_back(request.payload);
        return result;
    }

    BankMap banks;
    FakeDevice* device; // owned by the link
    Protocol link;
};

// Half-open: range(0, 4) gives 0, 1, 2, 3.
std::vector<unsigned> range(unsigned from, unsigned to)
{
    std::vector<unsigned> result;
    for (unsigned i = from; i < to; ++i)
        result.push_back(i);
    return result;
}

// allocate returns the old size (0, 0, 4, 4 in this trace) and appends 0x2A fill bytes marked 1.
TEST(Bank, AllocateAppendsMarkedFillBytes)
{
    Bank bank;
    EXPECT_EQ(bank.allocate(0), 0u);
    EXPECT_TRUE(bank.data().empty());
    EXPECT_EQ(bank.allocate(4), 0u);
    EXPECT_EQ(bank.data(), Bytes(4, 0x2A));
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(bank.allocate(0), 4u);
    bank.markClean(0, 4);
    EXPECT_EQ(bank.allocate(2), 4u);
    // Every added byte is to be read, the first one too (it takes the place of the old end).
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{0, 0, 0, 0, 1, 1, 0}));
}

TEST(Bank, RefusesImagesBeyondSixteenBitAddresses)
{
    Bank bank;
    // 65530 + 7 = 65537 would exceed the 65536 bytes that 16-bit addresses reach, so it throws;
    // 65530 + 6 = 65536 is accepted and returns the old size 65530.
    bank.allocate(65530);
    EXPECT_THROW(bank.allocate(7), std::length_error);
    EXPECT_EQ(bank.allocate(6), 65530u);
    EXPECT_EQ(bank.data().size(), 65536u);
}

TEST(Bank, MarksReplaceEachOtherAndIgnoreOutOfRange)
{
    Bank bank;
    bank.allocate(4);
    bank.markWrite(1, 2);
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{1, 2, 2, 1, 0}));
    // A later mark overwrites an earlier one: byte 2, marked 2 by markWrite(1, 2), becomes 1
    // again.
    bank.markUpdate(2, 1);
    bank.markClean(0, 1);
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{0, 2, 1, 1, 0}));
    bank.markClean(3, 2); // runs past the end: ignored
    bank.markClean(1, 0); // empty: ignored
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{0, 2, 1, 1, 0}));
}

TEST(Bank, CopiesOutOfBoundsAreReportedAndCopyNothing)
{
    Bank bank;
    bank.allocate(12);
    std::uint8_t out[4] = {1, 2, 3, 4};
    testing::internal::CaptureStdout();
    // 10 + 4 = 14 and 9 + 4 = 13 run past the 12 bytes, so both calls only print three lines to
    // stdout; 8 + 4 = 12 fits exactly.
    bank.readData(out, 10, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Bank::readData  -  read out of bounds\n"
                                                      "       index: 10 size: 4\n"
                                                      "       data.size(): 12\n");
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 2, 3, 4}));

    testing::internal::CaptureStdout();
    bank.writeData(out, 9, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: Bank::writeData  -  write out of bounds\n"
                                                      "       index: 9 size: 4\n"
                                                      "       data.size(): 12\n");
    EXPECT_EQ(bank.data(), Bytes(12, 0x2A));

    bank.writeData(out, 8, 4);
    std::uint8_t back[4] = {};
    bank.readData(back, 8, 4);
    EXPECT_EQ(Bytes(back, back + 4), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(bank.state()[8], 1); // copying changes no state
}

TEST_F(BankTest, ReadFrameJoinsRunsAndFillsRepliesInRequestOrder)
{
    for (int i = 0; i < 8; ++i)
        device->at(2, unsigned(i)) = std::uint8_t(0xA0 + i);
    Bank& bank = bankWith(2, 8, {0, 1, 2, 3, 5, 6, 7});
    bankWith(0, 0, {});
    exchange(RangeWalk::update);
    // Bytes 0-3 and 5-7 are marked and byte 4 is not, so adjacent bytes join into two ranges in
    // bank 2, (0, 4) and (5, 3); byte 4 keeps its fill 0x2A, and the empty bank 0 adds no range.
    ASSERT_EQ(payloads(), (std::vector<Bytes>{{0x02, 0x00, 0x00, 0x04, 0x02, 0x00, 0x05, 0x03}}));
    EXPECT_EQ(bank.data(), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0x2A, 0xA5, 0xA6, 0xA7}));
    EXPECT_EQ(bank.state(), std::vector<std::int32_t>(9, 0));
}

TEST_F(BankTest, RangeHeaderCarriesTheAddressWithinTheBank)
{
    bankWith(0, 0, {});
    bankWith(1, 0, {});
    bankWith(2, 0, {});
    bankWith(3, 0x0130, {0x0123, 0x0124});
    exchange(RangeWalk::update);
    // Address 0x0123 is sent high byte first (0x01, 0x23), and the two adjacent bytes form one
    // range of count 2.
    ASSERT_EQ(payloads(), (std::vector<Bytes>{{0x03, 0x01, 0x23, 0x02}}));
}

TEST_F(BankTest, ReadFramesHoldAtMostOneHundredBytes)
{
    Bank& bank = bankWith(0, 101, range(0, 101));
    device->at(0, 100) = 0x77;
    exchange(RangeWalk::update);
    // 101 marked bytes take two frames: 100 from address 0, then 1 from address 100, so the
    // device's value at 100 arrives only through the second frame.
    ASSERT_EQ(payloads(), (std::vector<Bytes>{{0x00, 0x00, 0x00, 100}, {0x00, 0x00, 100, 1}}));
    EXPECT_EQ(bank.data()[100], 0x77);
}

TEST_F(BankTest, ReadFramesHoldAtMostTwentyFiveRanges)
{
    std::vector<unsigned> every2nd;
    for (unsigned i = 0; i < 26; ++i)
        every2nd.push_back(2 * i);
    bankWith(0, 52, every2nd);
    exchange(RangeWalk::update);
    const auto sent = payloads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 100u);
    // 26 single-byte ranges at even addresses: the first payload holds 25 × 4 = 100 bytes, ending
    // with the range at 48, and the 26th range, at 50, goes alone into a second frame.
    EXPECT_EQ(Bytes(sent[0].end() - 4, sent[0].end()), (Bytes{0x00, 0x00, 48, 1}));
    EXPECT_EQ(sent[1], (Bytes{0x00, 0x00, 50, 1}));
}

TEST_F(BankTest, ReadFramesContinueAcrossBanksAndCreateMissingOnes)
{
    Bank& first = bankWith(0, 60, range(0, 60));
    Bank& third = bankWith(2, 60, range(0, 60));
    for (unsigned i = 0; i < 60; ++i)
        device->at(2, i) = std::uint8_t(i);
    exchange(RangeWalk::update);
    EXPECT_EQ(banks.count(1), 1u);
    // 60 bytes of bank 0 plus 40 of bank 2 make up the first frame's 100 bytes, and the second
    // frame carries bank 2's last 20 from address 40; walking past bank 1 creates it in the map,
    // but it adds no range.
    ASSERT_EQ(payloads(), (std::vector<Bytes>{{0x00, 0x00, 0x00, 60, 0x02, 0x00, 0x00, 40}, {0x02, 0x00, 40, 20}}));
    EXPECT_EQ(first.state(), std::vector<std::int32_t>(61, 0));
    EXPECT_EQ(third.state(), std::vector<std::int32_t>(61, 0));
    EXPECT_EQ(third.data()[59], 59);
}

TEST_F(BankTest, UnmarkedBanksStillExchangeOneEmptyFrame)
{
    bankWith(0, 10, {});
    exchange(RangeWalk::update);
    // With nothing marked, the walk still sends one frame, with an empty payload.
    EXPECT_EQ(payloads(), std::vector<Bytes>{Bytes{}});
}

// A device that answers with more bytes than asked for must not fill bytes that the next
// frame requests.
TEST_F(BankTest, LongReplyFillsOnlyTheRequestedBytes)
{
    Bank& bank = bankWith(0, 101, range(0, 101));
    Bank& next = bankWith(1, 4, range(0, 4));
    device->at(0, 100) = 0x55;
    device->extraReplyBytes = 8;
    // The frame is built by hand so that only the first one runs: it asks for addresses 0-99 of
    // bank 0, and the device adds 8 bytes, so the reply payload is 100 + 8 = 108.
    RangeWalk walk(RangeWalk::update);
    link.beginFrame();
    link.putByte(0x40);
    walk.buildFrame(banks, link);
    link.endFrame();
    ASSERT_EQ(link.doTxRx(100, 3), 0);
    ASSERT_EQ(link.replyPayloadLength(), 108);
    walk.applyReply(banks, link, link.replyPayloadLength());
    // The 8 extra bytes are not taken as answers for byte 100 or for bank 1, which keep their fill
    // and stay marked for reading until the next normal exchange.
    EXPECT_EQ(bank.state()[100], Bank::updateRequested);
    EXPECT_EQ(bank.data()[100], 0x2A);
    EXPECT_EQ(next.data(), Bytes(4, 0x2A));
    EXPECT_EQ(next.state()[0], Bank::updateRequested);

    device->extraReplyBytes = 0;
    exchange(RangeWalk::update);
    EXPECT_EQ(bank.data()[100], 0x55);
    EXPECT_EQ(next.state(), std::vector<std::int32_t>(5, 0));
}

TEST_F(BankTest, ShortReplyLeavesTheRestMarked)
{
    Bank& bank = bankWith(0, 8, {0, 1, 2, 3, 5, 6, 7});
    for (unsigned i = 0; i < 8; ++i)
        device->at(0, i) = std::uint8_t(i);
    device->missingReplyBytes = 3;
    exchange(RangeWalk::update);
    // Dropping 3 of the 7 reply bytes leaves 4: the whole first range (0-3) is filled and cleaned,
    // while the second range (5-7) keeps its fill and stays marked.
    EXPECT_EQ(bank.data(), (Bytes{0, 1, 2, 3, 0x2A, 0x2A, 0x2A, 0x2A}));
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1, 1, 1, 0}));
}

TEST_F(BankTest, WriteFramesHoldOneHundredPayloadBytes)
{
    Bank& bank = bankWith(0, 100, range(0, 100), Bank::writeRequested);
    Bytes values(100);
    for (unsigned i = 0; i < 100; ++i)
        values[i] = std::uint8_t(i);
    bank.writeData(values.data(), 0, 100);
    exchange(RangeWalk::write);
    const auto sent = payloads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 100u);
    // A write frame holds 100 payload bytes with its 4-byte header, so the first carries (0, 0,
    // 96) and 96 data bytes, and the second carries the last 4 at address 96.
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 5), (Bytes{0x00, 0x00, 0x00, 96, 0}));
    EXPECT_EQ(sent[1], (Bytes{0x00, 0x00, 96, 4, 96, 97, 98, 99}));
    EXPECT_EQ(device->at(0, 99), 99);
    EXPECT_EQ(bank.state(), std::vector<std::int32_t>(101, 0));
}

TEST_F(BankTest, WriteFrameOpensARangeOnlyWithSixBytesLeft)
{
    // Ranges of 1 byte cost 5 payload bytes: 19 fit (95); a 20th would start with 5 left.
    std::vector<unsigned> every2nd;
    for (unsigned i = 0; i < 21; ++i)
        every2nd.push_back(2 * i);
    // 21 marked bytes: 19 ranges of 5 bytes (95) in the first frame, and the remaining 2 × 5 = 10
    // in the second.
    bankWith(0, 42, every2nd, Bank::writeRequested);
    exchange(RangeWalk::write);
    const auto sent = payloads();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 95u);
    EXPECT_EQ(sent[1].size(), 10u);
}

TEST_F(BankTest, WriteReplyReplacesTheWrittenBytes)
{
    Bank& bank = bankWith(4, 4, range(0, 4), Bank::writeRequested);
    bankWith(0, 0, {});
    // Every 0x10 is followed by 0x1B on the wire; FakeDevice removes these, so the recorded
    // payload shows the plain bytes.
    const Bytes written = {0x10, 0x10, 0x03, 0x10}; // 0x10031010, stuffed on the wire
    bank.writeData(written.data(), 0, 4);
    exchange(RangeWalk::write);
    EXPECT_EQ(device->requests.at(0).payload, (Bytes{0x04, 0x00, 0x00, 0x04, 0x10, 0x10, 0x03, 0x10}));
    EXPECT_EQ(bank.data(), written);
    EXPECT_EQ(bank.state(), std::vector<std::int32_t>(5, 0));

    // The device's answer, not what was sent, ends up in the image.
    device->at(4, 1) = 0x99;
    bank.markUpdate(0, 4);
    exchange(RangeWalk::update);
    EXPECT_EQ(bank.data(), (Bytes{0x10, 0x99, 0x03, 0x10}));
}

TEST_F(BankTest, BuildingChangesNoState)
{
    Bank& bank = bankWith(0, 4, range(0, 4));
    RangeWalk walk(RangeWalk::update);
    link.beginFrame();
    link.putByte(0x40);
    walk.buildFrame(banks, link);
    link.endFrame();
    // Building a frame leaves the bytes marked, yet pending turns false, so the walk's own
    // progress, not the byte states, ends the exchange.
    EXPECT_EQ(bank.state(), (std::vector<std::int32_t>{1, 1, 1, 1, 0}));
    EXPECT_FALSE(walk.pending(banks));
}

} // namespace
