// Runs a start-up or discovery scenario in a process of its own, so that the program's
// module-level variables and the simulated station (loaded once per process) start fresh.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// Exit code of the scenario's process when one of its checks failed.
constexpr int SCENARIO_CHECK_FAILED = 99;

// The test re-executes itself up to this statement; the child runs the statement (an int
// expression, the scenario's result), makes its checks, and ends with the result as its
// exit code, or with SCENARIO_CHECK_FAILED when a check failed (reported on its output).
#define EXPECT_SCENARIO_EXIT(statement, exitCode)                                       \
  do {                                                                                \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                   \
    EXPECT_EXIT(                                                                      \
        {                                                                             \
          int scenarioResult = (statement);                                           \
          std::fflush(nullptr);                                                       \
          std::_Exit(::testing::Test::HasFailure() ? SCENARIO_CHECK_FAILED             \
                                                   : (scenarioResult & 0xFF));         \
        },                                                                            \
        ::testing::ExitedWithCode(exitCode), "");                                     \
  } while (0)
