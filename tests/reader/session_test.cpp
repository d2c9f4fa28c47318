// dmm-read's session against another session of the same simulated station in this
// process, as the panel or a second reader would open it: the run's lock keeps them out.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/shared/shared.h"
#include "platform/visa/visa.h"
#include "platform/vxm/vxm.h"
#include "reader/reader.h"
#include "tests/support/scratch_file.h"
#include "tests/support/station_file.h"

namespace {

constexpr const char *DMM = "VXI0::24::INSTR";

class ReaderLock : public testing::Test {
 protected:
  void SetUp() override {
    UseStation("one", {{DMM, 3, 0, 24, 324, "    device: dmm\n    reading_time: 0\n"}});
  }

  void Parse(std::vector<const char *> args) {
    args.insert(args.begin(), "dmm-read");
    bool helped = false;
    ASSERT_EQ(ParseOptions(int(args.size()), const_cast<char **>(args.data()), &helped), EXIT_DONE);
  }

  // Opens dmm-read's session; returns its exit code, and what it said on stderr in *said.
  int Open(std::string *said) {
    std::string file = scratch::path("said.txt");
    int saved = dup(STDERR_FILENO);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    int code = OpenInstrument(DMM);
    dup2(saved, STDERR_FILENO);
    close(fd);
    close(saved);
    *said = scratch::read_file(file);
    return code;
  }

  void TearDown() override { CloseInstrument(); }
};

TEST_F(ReaderLock, TheRunKeepsOtherSessionsOutUntilItCloses) {
  Parse({});
  std::string said;
  ASSERT_EQ(Open(&said), EXIT_DONE) << said;
  ViSession panel = VI_NULL;
  EXPECT_EQ(vxm_init(DMM, VI_TRUE, VI_TRUE, &panel), VI_ERROR_RSRC_LOCKED);
  CloseInstrument();
  ASSERT_EQ(vxm_init(DMM, VI_TRUE, VI_TRUE, &panel), VI_SUCCESS);
  vxm_close(panel);
}

TEST_F(ReaderLock, NoLockSharesTheInstrument) {
  Parse({"--no-lock"});
  std::string said;
  ASSERT_EQ(Open(&said), EXIT_DONE) << said;
  ViSession panel = VI_NULL;
  ASSERT_EQ(vxm_init(DMM, VI_TRUE, VI_TRUE, &panel), VI_SUCCESS);
  vxm_close(panel);
}

TEST_F(ReaderLock, AnInstrumentLockedByAnotherSessionIsAClearFailure) {
  ViSession panel = VI_NULL;
  ASSERT_EQ(vxm_init(DMM, VI_TRUE, VI_TRUE, &panel), VI_SUCCESS);
  ASSERT_EQ(viLock(panel, VI_EXCLUSIVE_LOCK, 0, VI_NULL, VI_NULL), VI_SUCCESS);
  for (const char *form : {"text", "json"}) {
    SCOPED_TRACE(form);
    Parse({"--summary", form});
    std::string said;
    EXPECT_EQ(Open(&said), EXIT_INSTRUMENT);
    EXPECT_NE(said.find("заблокирован другим сеансом"), std::string::npos) << said;
    EXPECT_NE(said.find("0xBFFF000F"), std::string::npos) << said;
    EXPECT_EQ(vi, 0) << "no session stays open";
  }
  vxm_close(panel);
}

}  // namespace
