/*
 * Expects program_dir() to name the folder holding ksv_test_core_log, alike on repeated calls.
 */
#include "core/log/helper.h"

#include <gtest/gtest.h>

namespace {

TEST(Program_dir, IsTheExecutablesFolderAndStable) {
  const auto a = program_dir();
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(std::filesystem::exists(a / "ksv_test_core_log"));
  EXPECT_EQ(program_dir(), a);
}

}  // namespace
