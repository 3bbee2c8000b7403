/*
 * Checks how request parameters are cut into parts: splitParameters cuts a query or body at each
 * "&", keeps empty parts and decodes nothing, splitKeepingEmpty cuts a write part at each given
 * separator, and the overload that fills a list overwrites all it held before.
 */
#include "measure/ParameterParts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::IsEmpty;

TEST(ParameterParts, SplitAtEveryAmpersandKeepingEmptyParts)
{
    // No input gives no part at all, whereas splitKeepingEmpty on an empty text below gives one
    // empty part.
    EXPECT_THAT(splitParameters(""), IsEmpty());
    EXPECT_THAT(splitParameters("1"), ElementsAre("1"));
    EXPECT_THAT(splitParameters("a&&b"), ElementsAre("a", "", "b"));
    EXPECT_THAT(splitParameters("a&"), ElementsAre("a", ""));
    EXPECT_THAT(splitParameters("&"), ElementsAre("", ""));
    EXPECT_THAT(splitParameters("%26=1+2&x"), ElementsAre("%26=1+2", "x"));
}

TEST(ParameterParts, WriteValuesSplitAtEveryEqualsSign)
{
    EXPECT_THAT(splitKeepingEmpty("", '='), ElementsAre(""));
    EXPECT_THAT(splitKeepingEmpty("5=1", '='), ElementsAre("5", "1"));
    EXPECT_THAT(splitKeepingEmpty("5=", '='), ElementsAre("5", ""));
    EXPECT_THAT(splitKeepingEmpty("7=a=b", '='), ElementsAre("7", "a", "b"));
}

// The list a service keeps from request to request: each split leaves exactly its own parts.
TEST(ParameterParts, SplitIntoAListReplacesAllItHeld)
{
    const std::string longPart(100, 'x');
    // Five stale entries, more than the first split yields and fewer than the second, so the list
    // must both shrink and grow.
    std::vector<std::string> parts{"left", longPart, "over", "", "behind"};
    splitParameters("a&&" + longPart, parts);
    EXPECT_THAT(parts, ElementsAre("a", "", longPart));
    splitParameters("b&c&d&e&f&g", parts);
    EXPECT_THAT(parts, ElementsAre("b", "c", "d", "e", "f", "g"));
    splitParameters("", parts);
    EXPECT_THAT(parts, IsEmpty());
    splitParameters("&", parts);
    EXPECT_THAT(parts, ElementsAre("", ""));
}
