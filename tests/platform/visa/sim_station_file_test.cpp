// Station files: the documented example loads; every kind of mistake stops the load with
// one line naming the file, the line and the field, and viOpenDefaultRM then fails.
#include <cstring>

#include "platform/visa/sim_station.h"
#include "tests/platform/visa/sim_fixture.h"

namespace {

const std::string kGood = "  - {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324}\n";

struct Bad {
  std::string text;
  int line;
  const char *field;
};

const Bad kBad[] = {
    {"resources: [\n  - {descriptor: VXI0::1::INSTR\n", 2, "yaml"},
    {"- 1\n- 2\n", 1, "resources"},
    {"resource:\n" + kGood, 1, "resource"},
    {"resources: 5\n", 1, "resources"},
    {"resources:\n" + kGood + "  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2}\n", 3, "model_code"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slots: 1\n", 3, "slots"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 70000\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n", 3, "slot"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: -2, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "slot"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: two, model_code: 1}\n", 2, "la"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2, model_code: 0x10000}\n", 2, "model_code"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2, model_code: 1,\n     manufacturer_id: -1}\n", 3, "manufacturer_id"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 1, mainframe_la: 0, la: 2, model_code: 1, slot: 2}\n", 2, "slot"},
    {"resources:\n" + kGood + "  - {descriptor: vxi0::1, slot: 2, mainframe_la: 0, la: 2, model_code: 1}\n", 3, "descriptor"},
    {"resources:\n  - {descriptor: nonsense, slot: 2, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "descriptor"},
    {"resources:\n  - {descriptor: \"two\\nlines\", slot: 2, mainframe_la: 0, la: 2, model_code: 1}\n", 2, "descriptor"},
    {"resources:\n  - {descriptor: \"VXI0::1::INSTR\\q\"}\n", 2, "yaml"},
    {"resources:\n" + kGood + "  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: scope}\n", 4, "device"},
    {"resources:\n" + kGood + "  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     identity: 'VXM,VK-9,1,1.0'}\n", 4, "identity"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, signal: {ohms: 5}}\n", 3, "ohms"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, noise: -1}\n", 3, "noise"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, reading_time: soon}\n", 3, "reading_time"},
    {"resources:\n  - {descriptor: VXI0::2::INSTR, slot: 2, mainframe_la: 0, la: 2, model_code: 1,\n     device: dmm, reset_function: DIODE}\n", 3, "reset_function"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    device: dmm\n    faults:\n      - {command: 'READ?', kind: slow}\n", 9, "kind"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    device: dmm\n    faults:\n      - {command: 'FETCH?', kind: error}\n", 9, "command"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    device: dmm\n    faults:\n      - {command: 'READ?', kind: error, times: twice}\n", 9, "times"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    device: dmm\n    faults:\n      - {command: 'READ?', kind: error, from: 0}\n", 9, "from"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    device: dmm\n    faults:\n      - {command: 'READ?', kind: error, error: oops}\n", 9, "error"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {command: 'READ?', kind: error}\n", 8, "command"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {attribute: tmo, status: VI_ERROR_IO}\n", 8, "attribute"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {attribute: slot}\n", 8, "status"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {open: VI_ERROR_BANANA}\n", 8, "open"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {open: 0}\n", 8, "open"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {open: VI_ERROR_IO, times: twice}\n", 8, "times"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {open: 0x1FFFFFFFF}\n", 8, "open"},
    {"resources:\n  - descriptor: VXI0::2::INSTR\n    slot: 2\n    mainframe_la: 0\n    la: 2\n    model_code: 1\n    faults:\n      - {reboot: 1}\n", 8, "faults"},
    {"find_next: maybe\nresources:\n" + kGood, 1, "find_next"},
};

TEST(StationFile, TheDocumentedExampleLoads) {
  SimStation st;
  std::string message;
  ASSERT_EQ(sim_load_station(VISA_SOURCE_DIR "/station-example.yaml", &st, &message), VI_SUCCESS) << message;
  int meters = 0, failing = 0;
  for (const SimResource &r : st.resources) {
    meters += r.is_dmm;
    failing += r.is_dmm && r.open_fault < 0;
  }
  EXPECT_GE(meters, 3);
  EXPECT_EQ(failing, 1);
}

TEST(StationFile, EachMistakeIsReportedInOneLineWithFileLineAndField) {
  for (const Bad &b : kBad) {
    std::string path = write_station_file(b.text, "bad.yaml");
    SimStation st;
    std::string message;
    EXPECT_EQ(sim_load_station(path, &st, &message), VI_ERROR_INV_SETUP) << b.text;
    std::string where = path + ":" + std::to_string(b.line) + ": " + b.field + ":";
    EXPECT_NE(message.find(where), std::string::npos) << "expected " << where << "\n got " << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

TEST(StationFile, AnUnreadableFileIsASystemError) {
  SimStation st;
  std::string message;
  std::string path = testing::TempDir() + "/no-such-station.yaml";
  EXPECT_EQ(sim_load_station(path, &st, &message), VI_ERROR_SYSTEM_ERROR);
  EXPECT_NE(message.find(path), std::string::npos) << message;
}

TEST(StationFile, ABadStationMakesEveryOpenDefaultRmFailAndPrintsOnce) {
  std::string path = write_station_file("resources:\n  - {descriptor: VXI0::2::INSTR, slot: 99999}\n", "bad.yaml");
  setenv("DMM_STATION", path.c_str(), 1);
  sim_restart();
  testing::internal::CaptureStderr();
  ViSession rm = 5;
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_INV_SETUP);
  EXPECT_EQ(rm, VI_NULL);
  EXPECT_EQ(viOpenDefaultRM(&rm), VI_ERROR_INV_SETUP);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "visasim: " + path + ":2: slot: 99999 is out of range -1..65535\n");
}

}  // namespace
