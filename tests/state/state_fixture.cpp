// Shared set-up of the panel-state tests.
#include "tests/state/state_fixture.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "app/shared/shared.h"
#include "measurement/measurement.h"
#include "state/state.h"
#include "tests/support/operator.h"
#include "tests/support/panels.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const Settings kStartSettings = {MODE_U, 0, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

bool operator==(const Settings &a, const Settings &b) {
  return a.mode == b.mode && SameBits(a.range, b.range) && a.autozero == b.autozero &&
         a.autoimp == b.autoimp && SameBits(a.rangeRES, b.rangeRES) &&
         SameBits(a.rangeFRES, b.rangeFRES) && SameBits(a.rangeU, b.rangeU) &&
         SameBits(a.rangeI, b.rangeI) && a.cycle == b.cycle;
}

void PrintTo(const Settings &s, std::ostream *os) {
  *os << "{Mode " << s.mode << ", Range " << s.range << ", Autozero " << s.autozero << ", Autoimp "
      << s.autoimp << ", RangeRES " << s.rangeRES << ", RangeFRES " << s.rangeFRES << ", RangeU "
      << s.rangeU << ", RangeI " << s.rangeI << ", Cycle " << s.cycle << "}";
}

Settings CurrentSettings() {
  return {Mode, Range, Autozero, Autoimp, RangeRES, RangeFRES, RangeU, RangeI, Cycle};
}

void ApplySettings(const Settings &s) {
  Mode = s.mode;
  Range = s.range;
  Autozero = s.autozero;
  Autoimp = s.autoimp;
  RangeRES = s.rangeRES;
  RangeFRES = s.rangeFRES;
  RangeU = s.rangeU;
  RangeI = s.rangeI;
  Cycle = s.cycle;
}

void PrintTo(const PanelView &v, std::ostream *os) {
  *os << "{MODE '" << v.mode << "', RANGE '" << v.range << "' of " << v.rangeItems << ", UNITS '"
      << v.units << "', AUTOZERO '" << v.autozero << "', AUTOIMP '" << v.autoimp << "', SINGLE "
      << v.single << ", CYCLE " << v.cycle << ", START " << v.start << "}";
}

PanelView ShownPanel() {
  PanelView v;
  v.mode = op::ShownText(mainPanel, mp::MODE);
  v.range = op::ShownText(mainPanel, mp::RANGE);
  v.units = op::ShownText(mainPanel, mp::UNITS);
  v.autozero = op::ShownText(mainPanel, mp::AUTOZERO);
  v.autoimp = op::ShownText(mainPanel, mp::AUTOIMP);
  v.rangeItems = op::ListItemCount(mainPanel, mp::RANGE);
  v.single = op::MenuItemChecked(menuBar, menu::SINGLE);
  v.cycle = op::MenuItemChecked(menuBar, menu::CYCLE);
  v.start = -1;
  GetCtrlVal(mainPanel, mp::START, &v.start);
  return v;
}

const Settings kSettingsA = {MODE_RES, 1000, 1, 0, 10000, 100000, 10, 0.01, 1};

const Bytes kRecordA = {
    0x68, 0x00, 0x00, 0x00,                          //  0 version 104
    0x03, 0x00,                                      //  4 Mode 3
    0x00, 0x00,                                      //  6 reserved
    0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8F, 0x40,  //  8 Range 1000
    0x01, 0x00,                                      // 16 Autozero 1
    0x00, 0x00,                                      // 18 Autoimp 0
    0x00, 0x00, 0x00, 0x00,                          // 20 reserved
    0x00, 0x00, 0x00, 0x00, 0x00, 0x88, 0xC3, 0x40,  // 24 RangeRES 10000
    0x00, 0x00, 0x00, 0x00, 0x00, 0x6A, 0xF8, 0x40,  // 32 RangeFRES 100000
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x40,  // 40 RangeU 10
    0x01, 0x00, 0x00, 0x00,                          // 48 Cycle 1
    0x00, 0x00, 0x00, 0x00,                          // 52 reserved
};

const Settings kSettingsB = {MODE_FRES, 1000000, 0, 1, 100, 10000000, 0.1, 3, 0};

const Bytes kRecordB = {
    0x68, 0x00, 0x00, 0x00,                          //  0 version 104
    0x02, 0x00,                                      //  4 Mode 2
    0xA1, 0xA2,                                      //  6 reserved
    0x00, 0x00, 0x00, 0x00, 0x80, 0x84, 0x2E, 0x41,  //  8 Range 1e6
    0x00, 0x00,                                      // 16 Autozero 0
    0x01, 0x00,                                      // 18 Autoimp 1
    0xB1, 0xB2, 0xB3, 0xB4,                          // 20 reserved
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x59, 0x40,  // 24 RangeRES 100
    0x00, 0x00, 0x00, 0x00, 0xD0, 0x12, 0x63, 0x41,  // 32 RangeFRES 1e7
    0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F,  // 40 RangeU 0.1
    0x00, 0x00, 0x00, 0x00,                          // 48 Cycle 0
    0xC1, 0xC2, 0xC3, 0xC4,                          // 52 reserved
};

void WriteBytes(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

Bytes ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> DirectoryEntries(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void StateTest::SetUp() {
  ASSERT_TRUE(LoadProgramPanels());
  vxmrec::Reset();
  vi = 0;
  ::Run = 0;
  std::memset(sSaveLoad, 0, sizeof sSaveLoad);
  Show(kStartSettings);
  vxmrec::ClearLog();
  std::string scratch = testing::TempDir() + "dmm-state-XXXXXX";
  ASSERT_NE(mkdtemp(scratch.data()), nullptr);
  dir = scratch;
}

void StateTest::TearDown() {
  op::VerifyPopups();
  DiscardProgramPanels();
  vi = 0;
  ::Run = 0;
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

void StateTest::Show(const Settings &s) {
  ApplySettings(s);
  SetMPstate();
}

void StateTest::SaveAs(const std::string &path, const char *message) {
  op::ExpectFileDialog(SAVE_DIALOG_TITLE, path);
  if (message) op::ExpectMessage(STATE_ERROR_TITLE, message);
  op::ChooseMenuItem(menuBar, menu::SAVE);
}

void StateTest::Open(const std::string &path, const char *message) {
  op::ExpectFileDialog(LOAD_DIALOG_TITLE, path);
  if (message) op::ExpectMessage(STATE_ERROR_TITLE, message);
  op::ChooseMenuItem(menuBar, menu::OPEN);
}
