/*
 * Pins the exact text of the trace blocks that Device writes to a stream: error and exception
 * blocks, the split no-link block, reconnect banners and diagnostic read blocks. Each test writes
 * into an ostringstream and compares the whole string. Several tests then write a plain number to
 * the same stream, which checks that a field printed in hexadecimal does not leave the stream in
 * hexadecimal.
 */
#include "device/DeviceTrace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

// Operators and log scrapers read these blocks; their bytes stay fixed.

TEST(DeviceTrace, ErrorBlocksKeepTheirExactText)
{
    std::ostringstream replyCode;
    // replyCodeDetail(0x8f) supplies the " code = 0x8f" line, and printErrorBlock puts it after
    // the title, between the header and the closing line.
    printErrorBlock(replyCode, "Device::readValueDirect() - reply error", replyCodeDetail(0x8f));
    EXPECT_EQ(replyCode.str(), "********* ERROR *********\n"
                               "Device::readValueDirect() - reply error\n"
                               " code = 0x8f\n"
                               "*****************************\n");

    std::ostringstream banner, message;
    // The output is split: the banner stream gets the header and a closing line with nothing
    // between them, and the message stream gets only the title. The two asterisk lines differ in
    // length, and both lengths are part of the fixed text.
    printNoLinkBlock(banner, message, "Device::handleUpdateRequests() - no protocol");
    EXPECT_EQ(banner.str(), "********* ERROR *********\n*************************\n");
    EXPECT_EQ(message.str(), "Device::handleUpdateRequests() - no protocol\n");

    std::ostringstream exception;
    printExceptionBlock(exception, "title", "what");
    EXPECT_EQ(exception.str(), "********* EXCEPTION *********\ntitle\nwhat\n*****************************\n");
}

TEST(DeviceTrace, ReplyCodeDetailLeavesTheStreamInDecimal)
{
    std::ostringstream out;
    // 255 shows as lowercase "0xff". The 10 written afterwards must print as "10", not "a".
    printErrorBlock(out, "t", replyCodeDetail(255));
    out << 10;
    EXPECT_EQ(out.str(), "********* ERROR *********\nt\n code = 0xff\n*****************************\n10");
}

TEST(DeviceTrace, InitializeFinishedBlock)
{
    std::ostringstream out;
    printInitializeFinished(out);
    EXPECT_EQ(out.str(), "\n\n*****************************\n*****************************\n\n\n"
                         "Device::initialize() - finished\n");
}

TEST(DeviceTrace, ReconnectBanners)
{
    std::ostringstream out;
    // Both banners go to the same stream in call order, one line each.
    traceReconnected(out);
    traceReconnectFailed(out);
    EXPECT_EQ(out.str(), "********* Device was connected *********\n"
                         "********* Unable to connected *********\n");
}

// The first six operations put their "Device::…() - disconnected" title between the header and the
// message. The last three put the message directly after the header.
TEST(DeviceTrace, LostLinkBlockNamesTheOperationOrHasNoTitleLine)
{
    const struct {
        LinkOperation operation;
        const char* title; // the title line, none when null
    } cases[] = {
        {LinkOperation::ping, "Device::doPing() - disconnected"},
        {LinkOperation::getId, "Device::getId() - disconnected"},
        {LinkOperation::readStrings, "Device::readStrings() - disconnected"},
        {LinkOperation::readConfiguration, "Device::readConfiguration() - disconnected"},
        {LinkOperation::readValues, "Device::readValues() - disconnected"},
        {LinkOperation::writeValueDirect, "Device::writeValueDirect() - disconnected"},
        {LinkOperation::updateRequests, nullptr},
        {LinkOperation::writeRequests, nullptr},
        {LinkOperation::readValueDirect, nullptr},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        traceLinkLost(out, c.operation, "error #5: hang-up");
        // A null title contributes an empty string, so the expected text has no title line.
        const std::string title = c.title ? std::string(c.title) + "\n" : "";
        EXPECT_EQ(out.str(),
                  "********* EXCEPTION *********\n" + title + "error #5: hang-up\n*****************************\n");
    }
}

// A trace that prints a number in hexadecimal must not turn the numbers of later traces on
// the same stream into hexadecimal.
TEST(DeviceTrace, HexadecimalFieldsLeaveTheStreamInDecimal)
{
    std::ostringstream out;
    // 0x3a is printed as "0x3a" and 0x13 as "(0x13)". The later 16 must still read "16" and not
    // "10".
    traceGetIdWrongReply(out, 0x3a);
    traceLogin(out, 0x13);
    tracePingFinished(out, 16);
    EXPECT_EQ(out.str(), "getId reply error\nbuf[2]==0x3a\n"
                         "LOGIN (0x13): **:**:**:**:**:**:**:**\n"
                         "ping with 16 bytes finished successfully\n");
}

TEST(DeviceTrace, DiagnosticReadBlockShowsThePayloadBetweenAsteriskLines)
{
    const std::uint8_t payload[] = {'A', 'B', 0, 'C'};
    std::ostringstream out;
    // The size line prints the number passed (9), whatever the payload length is. The four payload
    // bytes, including the NUL, go out raw between two lines of ten asterisks.
    traceReadValuesFinished(out, 9, payload, 4);
    EXPECT_EQ(out.str(), "size: 9\n**********\nAB" + std::string(1, '\0') + "C\n**********\nreadValues finished\n");

    std::ostringstream shortFrame;
    // A negative length gives an empty payload line rather than an error.
    traceReadValuesFinished(shortFrame, 3, payload, -2);
    EXPECT_EQ(shortFrame.str(), "size: 3\n**********\n\n**********\nreadValues finished\n");
}
