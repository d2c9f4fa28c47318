// Saving and loading the panel settings through the FILE menu: the round trip, the
// exact record, the reserved bytes, refused and odd files, cancelled dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/shared/shared.h"
#include "measurement/measurement.h"
#include "state/state.h"
#include "tests/state/state_fixture.h"
#include "tests/support/operator.h"
#include "tests/support/vxm_recorder.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

namespace {

Bytes Patched(Bytes record, int offset, const Bytes &patch) {
  std::memcpy(record.data() + offset, patch.data(), patch.size());
  return record;
}

Bytes Le16(uint16_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
}
Bytes Le32(uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
}
Bytes LeDouble(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  Bytes b;
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  return b;
}
Bytes LeBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return LeDouble(d);
}

Bytes Record() { return Bytes(sSaveLoad, sSaveLoad + SAVE_LOAD_SIZE); }

TEST_F(StateTest, LoadGivesBackEverySavedSettingAndKeepsRangeI) {
  Show(kSettingsA);
  const PanelView shownA = ShownPanel();
  SaveAs(Path("a.st"));

  Show(kSettingsB);
  vi = 77;  // with a session open, the load still sends nothing to the instrument
  Open(Path("a.st"));

  Settings expected = kSettingsA;
  expected.rangeI = kSettingsB.rangeI;
  EXPECT_EQ(CurrentSettings(), expected);
  EXPECT_EQ(ShownPanel(), shownA);
  EXPECT_EQ(ShownPanel().range, "1 кОм");
  EXPECT_TRUE(ShownPanel().cycle);
  EXPECT_TRUE(vxmrec::Log().empty()) << vxmrec::Log().front();
}

TEST_F(StateTest, SavedFileIsTheRecordByteForByteAndASecondSaveReplacesIt) {
  Show(kSettingsA);
  SaveAs(Path("panel.st"));
  EXPECT_EQ(ReadBytes(Path("panel.st")), kRecordA) << "before any load, reserved bytes are zero";

  // A file of another program, with reserved bytes set: they are carried into our saves.
  WriteBytes(Path("other.st"), kRecordB);
  Open(Path("other.st"));
  EXPECT_EQ(CurrentSettings().mode, MODE_FRES);
  SaveAs(Path("panel.st"));
  EXPECT_EQ(ReadBytes(Path("panel.st")), kRecordB);
  EXPECT_EQ(DirectoryEntries(dir), (std::vector<std::string>{"other.st", "panel.st"}));
}

TEST_F(StateTest, ARefusedFileLeavesTheCarriedReservedBytesAlone) {
  WriteBytes(Path("b.st"), kRecordB);
  Open(Path("b.st"));
  Bytes foreign(SAVE_LOAD_SIZE, 0xEE);
  WriteBytes(Path("foreign.st"), Patched(foreign, REC_VERSION, Le32(103)));
  Open(Path("foreign.st"), VERSION_MISMATCH_TEXT);

  SaveAs(Path("b2.st"));
  EXPECT_EQ(ReadBytes(Path("b2.st")), kRecordB);
}

TEST_F(StateTest, LoadDuringARunKeepsTheRunGoing) {
  Show(kSettingsA);
  SaveAs(Path("a.st"));
  ::Run = 1;
  SetCtrlVal(mainPanel, mp::START, static_cast<int32_t>(1));
  Open(Path("a.st"));
  EXPECT_EQ(::Run, 1);
  EXPECT_EQ(ShownPanel().start, 1);
}

// Files that are refused, or that load though they are longer than a record.
struct FileCase {
  const char *name;
  Bytes content;
  const char *message;  // nullptr: the file loads as record B
};

class StateFileCase : public StateTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(StateFileCase, IsRefusedWithItsMessageOrLoads) {
  const FileCase &c = GetParam();
  Show(kSettingsA);
  std::memset(sSaveLoad, 0x5A, sizeof sSaveLoad);
  const Settings settingsBefore = CurrentSettings();
  const PanelView panelBefore = ShownPanel();
  const Bytes recordBefore = Record();
  WriteBytes(Path("case.st"), c.content);

  Open(Path("case.st"), c.message);

  if (c.message) {
    EXPECT_EQ(CurrentSettings(), settingsBefore);
    EXPECT_EQ(ShownPanel(), panelBefore);
    EXPECT_EQ(Record(), recordBefore);
  } else {
    Settings expected = kSettingsB;
    expected.rangeI = settingsBefore.rangeI;
    EXPECT_EQ(CurrentSettings(), expected);
    EXPECT_EQ(Record(), kRecordB);
  }
}

// The dialog takes only existing files, so a file that is gone by the time it is opened
// is met by the loader itself.
TEST_F(StateTest, AFileThatCannotBeOpenedIsAFailedLoad) {
  Show(kSettingsA);
  const PanelView panelBefore = ShownPanel();
  EXPECT_STREQ(LoadStateFile(Path("gone.st").c_str()), LOAD_FAILED_TEXT);
  EXPECT_EQ(CurrentSettings(), kSettingsA);
  EXPECT_EQ(ShownPanel(), panelBefore);
  EXPECT_EQ(Record(), Bytes(SAVE_LOAD_SIZE, 0));
}

Bytes Appended(Bytes b, const Bytes &tail) {
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}
Bytes Cut(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

INSTANTIATE_TEST_SUITE_P(
    Files, StateFileCase,
    ::testing::Values(
        FileCase{"empty", {}, LOAD_FAILED_TEXT},
        FileCase{"one_byte_short", Cut(kRecordB, 55), LOAD_FAILED_TEXT},
        FileCase{"short_with_wrong_version", Cut(Patched(kRecordB, REC_VERSION, Le32(7)), 40),
                 LOAD_FAILED_TEXT},
        FileCase{"version_103", Patched(kRecordB, REC_VERSION, Le32(103)), VERSION_MISMATCH_TEXT},
        FileCase{"version_104_big_endian", Patched(kRecordB, REC_VERSION, {0, 0, 0, 104}),
                 VERSION_MISMATCH_TEXT},
        FileCase{"one_byte_long", Appended(kRecordB, {0x99}), nullptr},
        FileCase{"twice_as_long", Appended(kRecordB, kRecordA), nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// Records of version 104 whose fields hold what no panel writes: taken as stored.
struct OddCase {
  const char *name;
  int offset;
  Bytes patch;
  void (*expect)(Settings &);  // record A's settings as they stand after the load
  const char *units;
  int rangeItems;
  const char *range;  // the item shown: a range not in the ring leaves its first item shown
};

class OddRecord : public StateTest, public ::testing::WithParamInterface<OddCase> {};

TEST_P(OddRecord, LoadsAsStoredAndLeavesTheRingsConsistent) {
  const OddCase &c = GetParam();
  const Bytes record = Patched(kRecordA, c.offset, c.patch);
  WriteBytes(Path("odd.st"), record);
  vi = 77;
  Open(Path("odd.st"));

  Settings expected = kSettingsA;
  expected.rangeI = 0;
  c.expect(expected);
  EXPECT_EQ(CurrentSettings(), expected);
  EXPECT_EQ(Record(), record);
  EXPECT_TRUE(vxmrec::Log().empty());

  const PanelView shown = ShownPanel();
  EXPECT_EQ(shown.units, c.units);
  EXPECT_EQ(shown.rangeItems, c.rangeItems);
  EXPECT_EQ(shown.range, c.range);

  // Whatever the panel shows now saves as a well-formed record.
  SaveAs(Path("again.st"));
  const Bytes saved = ReadBytes(Path("again.st"));
  ASSERT_EQ(saved.size(), static_cast<size_t>(SAVE_LOAD_SIZE));
  EXPECT_EQ(RecordVersion(saved.data()), SAVE_LOAD_VERSION);
}

constexpr uint64_t kNaNWithPayload = 0x7FF8000000000123ull;

INSTANTIATE_TEST_SUITE_P(
    Fields, OddRecord,
    ::testing::Values(
        OddCase{"function_4", REC_MODE, Le16(4),
                [](Settings &s) {
                  s.mode = MODE_U;
                  s.range = 0;
                },
                "В =", 6, "АВД"},
        OddCase{"function_minus_1", REC_MODE, Le16(0xFFFF),
                [](Settings &s) {
                  s.mode = MODE_U;
                  s.range = 0;
                },
                "В =", 6, "АВД"},
        OddCase{"range_not_in_table", REC_RANGE, LeDouble(12.5),
                [](Settings &s) { s.range = 12.5; }, "Ом", 8, "АВД"},
        OddCase{"range_nan", REC_RANGE, LeBits(kNaNWithPayload),
                [](Settings &s) { std::memcpy(&s.range, &kNaNWithPayload, 8); }, "Ом", 8, "АВД"},
        OddCase{"range_infinite", REC_RANGE, LeDouble(std::numeric_limits<double>::infinity()),
                [](Settings &s) { s.range = std::numeric_limits<double>::infinity(); }, "Ом", 8,
                "АВД"},
        OddCase{"range_minus_infinite", REC_RANGE,
                LeDouble(-std::numeric_limits<double>::infinity()),
                [](Settings &s) { s.range = -std::numeric_limits<double>::infinity(); }, "Ом", 8,
                "АВД"},
        OddCase{"remembered_range_nan", REC_RANGE_U, LeBits(kNaNWithPayload),
                [](Settings &s) { std::memcpy(&s.rangeU, &kNaNWithPayload, 8); }, "Ом", 8, "1 кОм"},
        OddCase{"autozero_2", REC_AUTOZERO, Le16(2), [](Settings &s) { s.autozero = 2; }, "Ом", 8,
                "1 кОм"},
        OddCase{"autoimp_2", REC_AUTOIMP, Le16(2), [](Settings &s) { s.autoimp = 2; }, "Ом", 8,
                "1 кОм"},
        OddCase{"autoimp_minus_1", REC_AUTOIMP, Le16(0xFFFF), [](Settings &s) { s.autoimp = -1; },
                "Ом", 8, "1 кОм"},
        OddCase{"cycle_2", REC_CYCLE, Le32(2), [](Settings &s) { s.cycle = 2; }, "Ом", 8, "1 кОм"},
        OddCase{"cycle_minus_1", REC_CYCLE, Le32(0xFFFFFFFF), [](Settings &s) { s.cycle = -1; },
                "Ом", 8, "1 кОм"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StateTest, NextReadBackReplacesOddLoadedSettings) {
  Bytes record = Patched(kRecordA, REC_RANGE, LeBits(kNaNWithPayload));
  record = Patched(record, REC_AUTOZERO, Le16(2));
  record = Patched(record, REC_AUTOIMP, Le16(0xFFFF));
  WriteBytes(Path("odd.st"), record);
  vi = 77;
  Open(Path("odd.st"));

  vxmrec::Script().function = MODE_I;
  vxmrec::Script().autoRange = 0;
  vxmrec::Script().range = 1;
  vxmrec::Script().autozero = 1;
  vxmrec::Script().autoimp = 0;
  GetDMMstate();
  EXPECT_EQ(Mode, MODE_I);
  EXPECT_EQ(Range, 1);
  EXPECT_EQ(Autozero, 1);
  EXPECT_EQ(Autoimp, 0);
  EXPECT_EQ(ShownPanel().range, "1 А");
  EXPECT_EQ(ShownPanel().units, "А =");
}

// A function code the panel does not know: DC volts in auto range at once, on the ring as in
// the units and the ranges, and so in the next save, whatever the panel showed before.
TEST_F(StateTest, AnUnsupportedFunctionLoadsAsDcVoltsAndSavesSo) {
  for (uint16_t code : {uint16_t{4}, uint16_t{0xFFFF}}) {
    Show(kSettingsA);  // 2-wire ohms, "R2пр."
    WriteBytes(Path("unsupported.st"), Patched(kRecordB, REC_MODE, Le16(code)));
    Open(Path("unsupported.st"));

    const PanelView shown = ShownPanel();
    EXPECT_EQ(shown.mode, "U =") << code;
    EXPECT_EQ(shown.units, "В =") << code;
    EXPECT_EQ(shown.range, "АВД") << code;
    std::vector<std::string> ranges;
    for (int i = 0; i < shown.rangeItems; ++i) ranges.push_back(op::ShownListItem(mainPanel, mp::RANGE, i));
    EXPECT_EQ(ranges, (std::vector<std::string>{"АВД", "100 мВ", "1 В", "10 В", "100 В", "400 В"})) << code;

    SaveAs(Path("again.st"));
    EXPECT_EQ(ReadBytes(Path("again.st")),
              Patched(Patched(kRecordB, REC_MODE, Le16(MODE_U)), REC_RANGE, LeDouble(0)))
        << code;
  }
}

// Cancelling either dialog shows nothing, writes nothing and changes nothing, and each
// command starts its dialog from the program's directory anew.
struct Command {
  const char *name;
  const char *title;
  int item;
};

class CancelledDialog : public StateTest, public ::testing::WithParamInterface<Command> {};

TEST_P(CancelledDialog, ChangesNothing) {
  WriteBytes(Path("b.st"), kRecordB);
  Open(Path("b.st"));
  const Settings settingsBefore = CurrentSettings();
  const PanelView panelBefore = ShownPanel();
  const Bytes recordBefore = Record();
  std::strcpy(projectDir, "/somewhere/else");

  op::ExpectFileDialog(GetParam().title, "");
  op::ChooseMenuItem(menuBar, GetParam().item);

  char programDir[MAX_PATHNAME_LEN] = "";
  GetProjectDir(programDir);
  EXPECT_STREQ(projectDir, programDir);
  EXPECT_EQ(CurrentSettings(), settingsBefore);
  EXPECT_EQ(ShownPanel(), panelBefore);
  EXPECT_EQ(Record(), recordBefore);
  EXPECT_EQ(DirectoryEntries(dir), std::vector<std::string>{"b.st"});
}

INSTANTIATE_TEST_SUITE_P(Commands, CancelledDialog,
                         ::testing::Values(Command{"open", LOAD_DIALOG_TITLE, menu::OPEN},
                                           Command{"save", SAVE_DIALOG_TITLE, menu::SAVE}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
