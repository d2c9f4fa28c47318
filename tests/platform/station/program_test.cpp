// dmm-station as a program: whatever the environment names, it serves the simulator beside
// it and the station on its command line, the loader's trace shows the network's session,
// and SIGTERM and SIGINT end it with status 0 while links are open and locked.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include "tests/platform/station/core_client.h"
#include "tests/platform/station/station_process.h"

namespace {

std::string Scratch(const char *name) { return std::string(DMM_TEST_SCRATCH) + "/" + name; }

TEST(StationProgram, ServesTheSimulatorBesideItWhateverTheEnvironmentNamesAndTracesTheSession) {
  std::string trace = Scratch("station-trace.txt");
  unlink(trace.c_str());
  StationProcess s;
  std::string output;
  ASSERT_TRUE(StartStation(&s, DMM_STATION_PROGRAM, {DMM_TEST_STATION}, &output,
                           {"DMM_VISA_LIBRARY=/nonexistent/libvisa.so", "DMM_STATION=/nonexistent/station.yaml",
                            "DMM_VXI11=1", "DMM_VISA_TRACE=" + trace}))
      << output;
  EXPECT_NE(s.ready_line.find("TCPIP0::127.0.0.1,"), std::string::npos) << s.ready_line;
  EXPECT_NE(s.ready_line.find("::gpib0,9,3::INSTR"), std::string::npos) << s.ready_line;
  {
    CoreClient c;
    int32_t lid = 0;
    ASSERT_TRUE(Connect(c, s.port));
    ASSERT_EQ(CreateLink(c, "gpib0,9,3", &lid), 0);
    EXPECT_EQ(Query(c, lid, "*IDN?"), "VXM,VK-9,10024,1.0\n");
  }
  int status = StopStation(&s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("libvisasim.so"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("viWrite"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("*IDN?"), std::string::npos) << text.str();
}

TEST(StationProgram, SigtermAndSigintEndItWithStatusZeroWhileLinksAreOpenAndLocked) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    StationProcess s;
    std::string output;
    ASSERT_TRUE(StartStation(&s, DMM_STATION_PROGRAM, {DMM_TEST_STATION}, &output)) << output;
    CoreClient c;
    int32_t lid = 0;
    ASSERT_TRUE(Connect(c, s.port));
    ASSERT_EQ(CreateLink(c, "gpib0,9,3", &lid, nullptr, true, 0), 0);
    ASSERT_EQ(Write(c, lid, "*IDN?"), 0);
    kill(s.pid, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(s.pid, &status, 0), s.pid);
    s.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(signal_number) << ": " << status;
    // The connection was closed by the server's end.
    EXPECT_EQ(vxi11::ReadRecord(c.reader, c.reply, vxi11::RECORD_CAP, vxi11::DeadlineAfter(2000)),
              vxi11::IoResult::CLOSED);
  }
}

}  // namespace
