#include <gtest/gtest.h>
TEST(Keymap, Placeholder) {}
