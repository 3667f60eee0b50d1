// backend_test.cpp - a program that installed no backend: one line, status 3.
#include <gtest/gtest.h>

#include "backend.h"
#include "device.h"

namespace {

constexpr const char* noBackendLine = "^cannot open the graphics screen: no screen backend is installed\n$";

TEST(NoBackendDeathTest, ModeSetAndInputPointsEndWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setBackend(nullptr);
    EXPECT_EXIT(setVideoMode(18), ::testing::ExitedWithCode(3), noBackendLine);
    EXPECT_EXIT(keyWaiting(), ::testing::ExitedWithCode(3), noBackendLine);
    EXPECT_EXIT(readKey(), ::testing::ExitedWithCode(3), noBackendLine);
    EXPECT_EXIT(readMouseState(), ::testing::ExitedWithCode(3), noBackendLine);
    EXPECT_EXIT(shortPause(), ::testing::ExitedWithCode(3), noBackendLine);
}

}   // namespace
