// One dmm-station on the tests' station for a whole test suite, and clients of it.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <memory>
#include "tests/platform/station/core_client.h"
#include "tests/platform/station/station_process.h"

class StationTest : public ::testing::Test {
 protected:
  static StationProcess station;

  static void SetUpTestSuite() {
    std::string output;
    ASSERT_TRUE(StartStation(&station, DMM_STATION_PROGRAM, {DMM_TEST_STATION}, &output)) << output;
  }
  static void TearDownTestSuite() {
    int status = StopStation(&station);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "dmm-station ended with status " << status;
  }

  // A connected client, or a failed test.
  static std::unique_ptr<CoreClient> Client() {
    auto c = std::make_unique<CoreClient>();
    EXPECT_TRUE(Connect(*c, station.port));
    return c;
  }
  // A client with a link to device.
  static std::unique_ptr<CoreClient> Linked(const std::string &device, int32_t *lid) {
    auto c = Client();
    EXPECT_EQ(CreateLink(*c, device, lid), 0) << device;
    return c;
  }
};
