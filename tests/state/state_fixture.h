// Shared set-up of the panel-state tests: the program's panels, the settings as one
// value, what the panel shows, scratch files, and two records written out by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Every settings variable, RangeI included.
struct Settings {
  int16_t mode;
  double range;
  int16_t autozero;
  int16_t autoimp;
  double rangeRES;
  double rangeFRES;
  double rangeU;
  double rangeI;
  int32_t cycle;
};
// Equal when every field has the same bits, so NaN equals the same NaN.
bool operator==(const Settings &a, const Settings &b);
void PrintTo(const Settings &s, std::ostream *os);

Settings CurrentSettings();
void ApplySettings(const Settings &s);  // into the variables only

// What the operator sees of the settings on MP and the menu bar.
struct PanelView {
  std::string mode, range, units, autozero, autoimp;
  int rangeItems;
  bool single, cycle;
  int32_t start;
  bool operator==(const PanelView &) const = default;
};
void PrintTo(const PanelView &v, std::ostream *os);
PanelView ShownPanel();

// Settings A: 2-wire resistance, 1 kOhm, autozero on, input impedance off, cyclic start;
// every field differs from the others of its type, so that no two can be mixed up unseen.
extern const Settings kSettingsA;
// Record of A as the panel writes it before any load: every reserved byte zero.
extern const Bytes kRecordA;
// Settings B: 4-wire resistance, 1 MOhm, autozero off, input impedance on, single start.
extern const Settings kSettingsB;
// Record of B with its reserved bytes set, as another program's file may hold them.
extern const Bytes kRecordB;

void WriteBytes(const std::string &path, const Bytes &bytes);
Bytes ReadBytes(const std::string &path);
std::vector<std::string> DirectoryEntries(const std::string &dir);

// Panels loaded, settings at their start values shown, sSaveLoad all zero, no session,
// driver log cleared, a fresh scratch directory; popups verified at the end.
class StateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Shows these settings on the panel, as the program does after every change.
  void Show(const Settings &s);
  // The operator saves or loads through the FILE menu and answers the dialog with path;
  // message, when given, is the failure popup expected after it.
  void SaveAs(const std::string &path, const char *message = nullptr);
  void Open(const std::string &path, const char *message = nullptr);
  std::string Path(const std::string &name) const { return dir + "/" + name; }

  std::string dir;
};
