#include "DeviceTrace.h"

#include <gtest/gtest.h>

#include <sstream>

// Operators and log scrapers read these blocks; their bytes stay fixed.

TEST(DeviceTrace, ErrorBlocksKeepTheirExactText)
{
    std::ostringstream replyCode;
    printErrorBlock(replyCode, "Device::readValueDirect() - reply error", replyCodeDetail(0x8f));
    EXPECT_EQ(replyCode.str(), "********* ERROR *********\n"
                               "Device::readValueDirect() - reply error\n"
                               " code = 0x8f\n"
                               "*****************************\n");

    std::ostringstream banner, message;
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
