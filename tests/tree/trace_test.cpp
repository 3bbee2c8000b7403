// The listing of a decoded description on standard error: one line a node, indented by
// its depth, back out again after a folder's last child.

#include "tree/ConfigurationDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(TreeTrace, DecodedDescriptionIsListedByDepth)
{
    const std::vector<std::string> names = {"$DEVICE", "X", "Y", "Z"};
    ConfigurationDecoder decoder(names);
    const std::string description("\xFF\x00\x00\x02"  // $DEVICE, two children
                                  "\xFF\x01\x00\x01"  // folder X, one child
                                  "\x30\x02\x02\x01"  // item Y in bank 2
                                  "\x11\x03\x03\x04", // item Z, four text bytes in bank 3
                                  16);
    testing::internal::CaptureStderr();
    decoder.decode(description);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DIR $DEVICE\n"
                                                      "  DIR X\n"
                                                      "    48 :$DEVICE:X:Y[1] 2\n"
                                                      "  17 :$DEVICE:Z[4] 3\n");
}
