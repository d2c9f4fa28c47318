// The panel with the real driver through the LAN library, on dmm-station serving
// lan_station.yaml on 127.0.0.1: discovery fills the instrument table from the command
// module, a multimeter reads, and a station killed in the middle of a reading is one popup
// after which the panel goes on.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "instrument/instrument.h"
#include "platform/vxm/vxm.h"
#include "platform/visa/visa.h"
#include "tests/measurement/fixture.h"

namespace {

pid_t station = -1;
int port = 0;

// Starts dmm-station (on the port of the first start, when there was one) and waits for its
// ready line; false when it does not come within 10 s.
bool start_station() {
  int out[2];
  if (pipe(out) != 0) return false;
  std::string fixed = std::to_string(port);
  station = fork();
  if (station == 0) {
    dup2(out[1], 1);
    close(out[0]);
    unsetenv("DMM_VXI11");
    if (port != 0)
      execl(DMM_STATION_PROGRAM, DMM_STATION_PROGRAM, "--port", fixed.c_str(), LAN_STATION_FILE, (char *)nullptr);
    else
      execl(DMM_STATION_PROGRAM, DMM_STATION_PROGRAM, LAN_STATION_FILE, (char *)nullptr);
    _exit(127);
  }
  close(out[1]);
  std::string line;
  char c;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) line += c;
  close(out[0]);
  // dmm-station: 127.0.0.1:PORT, ...
  size_t colon = line.find("127.0.0.1:");
  if (colon == std::string::npos) return false;
  port = std::atoi(line.c_str() + colon + 10);
  return port > 0;
}

void stop_station() {
  if (station <= 0) return;
  kill(station, SIGKILL);
  waitpid(station, nullptr, 0);
  station = -1;
}

class PanelOnLan : public PanelTest {
 protected:
  static void SetUpTestSuite() {
    unsetenv("DMM_STATION");
    unsetenv("DMM_VISA_LIBRARY");
  }
  static void TearDownTestSuite() { stop_station(); }
  void SetUp() override {
    PanelTest::SetUp();
    if (station <= 0) {
      ASSERT_TRUE(start_station()) << "dmm-station did not start";
    }
    setenv("DMM_VXI11", ("TCPIP0::127.0.0.1," + std::to_string(port) + "::gpib0,9::INSTR").c_str(), 1);
  }
  void TearDown() override {
    if (vi != 0) vxm_close(vi);
    vi = 0;
    PanelTest::TearDown();
  }
  static std::string Text(ViStatus st) {
    char text[256] = "";
    vxm_error_message(vi, st, text);
    return text;
  }
  void Open(const char *descriptor) {
    vi = 0;
    ASSERT_EQ(vxm_init(descriptor, 1, 1, &vi), VI_SUCCESS) << descriptor;
    GetMPstate();
    SetDMMstate();
  }
};

TEST_F(PanelOnLan, DiscoveryListsTheStationsMultimetersAndOneReads) {
  ASSERT_EQ(FindVISAinstruments(), 2);
  const struct {
    const char *name;
    uint16_t model, slot, la;
  } expected[] = {{"GPIB-VXI0::24::INSTR", 579, 3, 24}, {"GPIB-VXI0::32::INSTR", 324, 4, 32}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_STREQ(instrList[i].rsrcName, expected[i].name);
    EXPECT_EQ(instrList[i].modelCode, expected[i].model);
    EXPECT_EQ(instrList[i].slot, expected[i].slot);
    EXPECT_EQ(instrList[i].logicalAddr, expected[i].la);
    EXPECT_EQ(instrList[i].mainframeLA, 0);
    EXPECT_EQ(instrList[i].intfNum, 0);
    EXPECT_STREQ(instrList[i].intfName, "GPIB");
  }
  vi = 0;  // discovery leaves its last, closed session there
  Open("GPIB-VXI0::24::INSTR");
  op::Toggle(mainPanel, mp::START);
  EXPECT_EQ(ShownResult(), 1.234567);
  EXPECT_EQ(op::PopupsShown(), 0);
}

TEST_F(PanelOnLan, AStationKilledInTheMiddleOfAReadingIsOnePopupAndThePanelGoesOn) {
  Open("GPIB-VXI0::32::INSTR");  // its reading takes 1.5 s
  op::ChooseMenuItem(menuBar, menu::CYCLE);
  std::thread killer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stop_station();
  });
  op::ExpectMessage(kTitle, Text(VI_ERROR_CONN_LOST));
  auto start = std::chrono::steady_clock::now();
  op::Toggle(mainPanel, mp::START);  // the first READ?, cut off by the kill
  killer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000 + 1000));
  op::VerifyPopups();
  EXPECT_EQ(status, VI_ERROR_CONN_LOST);
  EXPECT_EQ(::Run, 0);
  EXPECT_EQ(StartToggle(), 0);
  LoopPass();
  EXPECT_EQ(op::PopupsShown(), 0) << "reported once";
  // The panel still answers the operator: a setting change says at once that the
  // instrument is still out of reach.
  op::ExpectMessage(kTitle, Text(VI_ERROR_CONN_LOST));
  start = std::chrono::steady_clock::now();
  op::PickRingItem(mainPanel, mp::RANGE, 3);  // "10 В"
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  op::VerifyPopups();
  EXPECT_EQ(Range, 10);
}

}  // namespace
