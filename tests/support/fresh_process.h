// Runs a start-up or discovery scenario in a process of its own, so that the program's
// module-level variables and the simulated station (loaded once per process) start fresh.
#pragma once
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

// Exit code of the scenario's process when one of its checks failed.
constexpr int SCENARIO_CHECK_FAILED = 99;

// Runs the scenario and ends the process with its result as the exit code, or, when one
// of the checks made in it failed, prints the failures on stderr (which the test shows)
// and ends with SCENARIO_CHECK_FAILED.
[[noreturn]] inline void RunScenario(const std::function<int()> &scenario) {
  ::testing::TestPartResultArray results;
  int result;
  {
    ::testing::ScopedFakeTestPartResultReporter collect(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    result = scenario();
  }
  bool failed = false;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult &r = results.GetTestPartResult(i);
    if (!r.failed()) continue;
    failed = true;
    std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(),
                 r.message());
  }
  std::fflush(nullptr);
  std::_Exit(failed ? SCENARIO_CHECK_FAILED : (result & 0xFF));
}

// The test re-executes itself up to this point and runs the scenario in the new process.
#define EXPECT_SCENARIO_EXIT(scenario, exitCode)                                       \
  do {                                                                               \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                  \
    EXPECT_EXIT(RunScenario(scenario), ::testing::ExitedWithCode(exitCode), "");     \
  } while (0)
