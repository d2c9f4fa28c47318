// The registry of loaded panels: lookups by handle, callbacks run as for the operator, and
// the definition's texts and numbers as they show.
#include "ui/qt/registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <charconv>
#include <cmath>
#include <string_view>

#include "ui/qt/cp1251.h"

namespace tk {
namespace {

// Scientific with six digits after the point and the shortest exponent: 1.250000E+0.
// to_chars, as printf would follow the process locale's decimal comma.
QString Scientific(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
  const std::string_view text(buf, size_t(r.ptr - buf));  // d.dddddde[+-]dd...
  const size_t e = text.find('e');
  std::string_view exponent = text.substr(e + 2);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  QString shown = QString::fromLatin1(text.data(), qsizetype(e));
  shown += QLatin1Char('E');
  shown += QLatin1Char(text[e + 1]);
  shown += QLatin1String(exponent.data(), qsizetype(exponent.size()));
  return shown;
}

}  // namespace

Panel *FindPanel(int handle) {
  auto it = state.panels.find(handle);
  return it == state.panels.end() ? nullptr : it->second;
}

Control *FindControl(int panel, int control) {
  Panel *p = FindPanel(panel);
  if (!p || control < 2 || control - 2 >= int(p->controls.size())) return nullptr;
  return &p->controls[control - 2];
}

QAbstractButton *ButtonOf(Panel &p, int control) {
  Control *c = FindControl(p.handle, control);
  return c ? qobject_cast<QAbstractButton *>(c->widget) : nullptr;
}

MenuBar *FindMenuBar(int handle) {
  auto it = state.menuBars.find(handle);
  return it == state.menuBars.end() ? nullptr : it->second;
}

Panel *Owner() {
  for (auto &[handle, p] : state.panels)
    if (p->def->hasMenuBar) return p;
  return nullptr;
}

QWidget *PopupParent() {
  if (QWidget *active = QApplication::activeWindow()) return active;
  Panel *last = FindPanel(state.lastActive);
  if (last && last->window->isVisible()) return last->window;
  Panel *owner = Owner();
  return owner && owner->window->isVisible() ? owner->window : nullptr;
}

void FireControl(int panel, int control, int event, int eventData1, int eventData2) {
  Control *c = FindControl(panel, control);
  if (c && c->def->callback) c->def->callback(panel, control, event, nullptr, eventData1, eventData2);
}

void FireMenu(int menuBar, int menuItem) {
  MenuBar *mb = FindMenuBar(menuBar);
  if (!mb) return;
  for (int i = 0; i < uir::menuEntryCount; ++i)
    if (uir::menuBar[i].id == menuItem && uir::menuBar[i].callback)
      uir::menuBar[i].callback(menuBar, menuItem, nullptr, mb->panel);
}

QString DisplayText(const std::string &text) {
  QString shown = FromCp1251(text);
  shown.replace(QLatin1Char('&'), QLatin1String("&&"));
  shown.replace(QLatin1String("__"), QLatin1String("&"));
  return shown;
}

QString FormatNumber(const uir::Control &def, double value) {
  if (def.format == uir::Format::Scientific) return Scientific(value);
  return QString::number(static_cast<long long>(value));
}

}  // namespace tk
