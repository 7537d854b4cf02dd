#pragma once
// The owner signed in to the demo through the real client, in a window of Width by Height, with
// animations off and the timers shortened.
#include <gtest/gtest.h>

#include "kit/theme.h"
#include "kit/foundation/animation.h"
#include "platform/time/timing.h"
#include "whole/tour/demo_app.h"

namespace tour {

template<int Width, int Height>
class SignedIn : public ::testing::Test {
protected:
    DemoApp _app;

    void SetUp() override
    {
        kit::registerFonts();
        kit::foundation::setAnimationsEnabled(false);
        platform::time::setScale(0.02);
        QString why;
        ASSERT_TRUE(_app.start({Width, Height}, &why)) << why.toStdString();
        ASSERT_TRUE(_app.signIn(QStringLiteral("anita@brightline.example")));
    }
    void TearDown() override { platform::time::setScale(1.0); }
};

} // namespace tour
