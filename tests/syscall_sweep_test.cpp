#include <gtest/gtest.h>
TEST(SyscallSweep, Placeholder) {}
