// Pictures of every panel as the operator sees it, for comparing the drawing of two
// versions pixel by pixel: panel_shots DIRECTORY writes MP.png, SI.png and ABOUT.png with
// typical values, MP-running.png during a run, MP-widest.png and MP-overload.png with the
// widest value of every indicator, SI-long.png with 300 lines.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ui/dmm_uir.h"
#include "ui/qt/registry.h"
#include "ui/runtime.h"
#include "ui/toolkit.h"

namespace {

bool Save(int panel, const char *dir, const char *name) {
  DisplayPanel(panel);
  ProcessDrawEvents();
  QImage shot = tk::FindPanel(panel)->window->grab().toImage();
  const QString path = QString::fromLocal8Bit(dir) + '/' + QLatin1String(name) + ".png";
  if (!shot.save(path)) {
    std::fprintf(stderr, "panel_shots: cannot write %s\n", qPrintable(path));
    return false;
  }
  HidePanel(panel);
  return true;
}

void Identity(int mp, uint16_t interface, uint16_t mainframe, uint16_t slot) {
  SetCtrlVal(mp, mp::I, interface);
  SetCtrlVal(mp, mp::K, mainframe);
  SetCtrlVal(mp, mp::S, slot);
}

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc != 2) {
    std::fprintf(stderr, "usage: panel_shots DIRECTORY\n");
    return 2;
  }
  if (!StartRuntime(&argc, argv)) return 1;
  const int mp = LoadPanel(0, "dmm.uir", MP), si = LoadPanel(0, "dmm.uir", SI),
            about = LoadPanel(0, "dmm.uir", ABOUT);
  bool ok = true;
  SetCtrlVal(mp, mp::RESULT, -1.234567e-3);
  SetCtrlVal(mp, mp::UNITS, "    U=");
  SetCtrlVal(mp, mp::LED, int32_t{1});
  Identity(mp, 0, 0, 1);
  ok = Save(mp, argv[1], "MP") && ok;
  SetCtrlVal(mp, mp::START, int32_t{1});
  SetCtrlVal(mp, mp::RESULT, 9.876543e+2);
  ok = Save(mp, argv[1], "MP-running") && ok;
  SetCtrlVal(mp, mp::START, int32_t{0});
  SetCtrlVal(mp, mp::RESULT, -1.234567e-10);
  Identity(mp, 65535, 65535, 65535);
  ok = Save(mp, argv[1], "MP-widest") && ok;
  SetCtrlVal(mp, mp::RESULT, 9.9e37);
  ok = Save(mp, argv[1], "MP-overload") && ok;
  // Lines as the program writes them: "%4i%11i%10i%10i%8X".
  const char *lines[] = {"   0          0         1         1     1FC",
                         "   0          0        12       130     1FC",
                         "   0      65535       255       255     1FC"};
  for (int i = 0; i < 3; ++i) InsertListItem(si, si::LIST, -1, lines[i], int32_t(i));
  CheckListItem(si, si::LIST, 0, 1);
  ok = Save(si, argv[1], "SI") && ok;
  // A station of 300 multimeters, the list scrolled to a checked line far down.
  ClearListCtrl(si, si::LIST);
  for (int i = 0; i < 300; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "%4i%11i%10i%10i%8X", i % 3, i * 257 % 65536, i % 13, i % 256, 0x1FC + i % 2 * 0xFE00);
    InsertListItem(si, si::LIST, -1, line, int32_t(i));
  }
  CheckListItem(si, si::LIST, 200, 1);
  SetCtrlVal(si, si::LIST, int32_t{200});
  ok = Save(si, argv[1], "SI-long") && ok;
  SetCtrlVal(about, about::SOFT_VERSION, "1.06");
  SetCtrlVal(about, about::DRVR_VERSION, "1.2.0");
  ok = Save(about, argv[1], "ABOUT") && ok;
  DiscardPanel(about);
  DiscardPanel(si);
  DiscardPanel(mp);
  StopRuntime();
  return ok ? 0 : 1;
}
