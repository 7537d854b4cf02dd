/*
 * Checks that waits scale with the factor: 25000 at 0.01 gives 250.
 */
#include <gtest/gtest.h>
#include "platform/time/timing.h"
TEST(Timing, ScaleShortensWaits)
{
    platform::time::setScale(0.01);
    EXPECT_EQ(platform::time::ms(25000).count(), 250);
    platform::time::setScale(1.0);
    EXPECT_EQ(platform::time::ms(80).count(), 80);
}
