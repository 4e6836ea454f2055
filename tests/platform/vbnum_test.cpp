/*
 * Checks that conversions to integer types round halves to the even neighbour and throw VbError
 * when the rounded value does not fit, and that integer division and remainder cut toward zero.
 */
#include <gtest/gtest.h>

#include "platform/vbnum.h"

using namespace lumi;

TEST(VbNumbers, ConversionsFollowBasic) {
    EXPECT_EQ(toInt32(0.5), 0);
    EXPECT_EQ(toInt32(1.5), 2);
    EXPECT_EQ(toInt32(-1.5), -2);
    EXPECT_EQ(toInt16(32767.4), 32767);
    EXPECT_THROW(toInt16(32767.5), VbError);
    EXPECT_THROW(toInt32(1e10), VbError);
    EXPECT_THROW(toByte(-0.6), VbError);
    EXPECT_EQ(toByte(-0.4), 0);
    EXPECT_EQ(vbInt(-1.5), -2);
    EXPECT_EQ(vbFix(-1.5), -1);
    // "\" rounds its operands first: 7.5 \ 2 is 8 \ 2.
    EXPECT_EQ(intDiv(7.5, 2), 4);
    EXPECT_EQ(intDiv(-7, 2), -3);
    // The divisor 0.4 rounds to 0 first.
    EXPECT_THROW(intDiv(1, 0.4), VbError);
    EXPECT_EQ(vbMod(-7, 3), -1);
}
