// A second start-up in one process (each test suite makes its own) must reuse the main ply
// stack rather than leak it; the AddressSanitizer build's leak check fails this test otherwise.
#include <gtest/gtest.h>

#include "engine/engine.h"

namespace {

TEST(StartUp, SecondStartUpReusesAndClearsThePlyStack) {
  InitEngineTables();
  PlyState* stack = MainPosition.PlyStack;
  ASSERT_NE(stack, nullptr);
  stack[PlyStackSize - 1].Key = 0x1234;
  MainPosition.Current = stack + 7;

  InitEngineTables();
  EXPECT_EQ(MainPosition.PlyStack, stack);
  EXPECT_EQ(MainPosition.Current, stack);
  EXPECT_EQ(stack[PlyStackSize - 1].Key, 0u);
}

}  // namespace
