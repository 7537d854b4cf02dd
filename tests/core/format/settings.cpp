/*
 * Instantiates the Formatting tests for both settings in one place, so that none is registered
 * twice.
 */
#include "settings.h"

INSTANTIATE_TEST_SUITE_P(Settings, Formatting, ::testing::Values(Settings::machine, Settings::german),
                         [](const ::testing::TestParamInfo<Settings>& test) {
                             return test.param == Settings::german ? "german" : "machine";
                         });
