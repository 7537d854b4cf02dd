#include <gtest/gtest.h>
#include "platform/time/timing.h"
TEST(Timing, ScaleShortensWaits)
{
    timing::setScale(0.01);
    EXPECT_EQ(timing::ms(25000).count(), 250);
    timing::setScale(1.0);
    EXPECT_EQ(timing::ms(80).count(), 80);
}
