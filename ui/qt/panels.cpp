// Panels from the UI definition: loading builds the windows, widgets and menu bar at the
// definition's absolute geometry; showing, hiding, attributes and discarding. A panel
// without the menu bar is a dialog of the panel that carries it: it stays above that
// panel, and Esc presses its way out.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QShortcut>
#include <algorithm>
#include <cstring>
#include <xcb/xcb.h>

#include "ui/qt/accessible.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/frames.h"
#include "ui/qt/registry.h"
#include "ui/qt/show.h"
#include "ui/qt/widgets.h"
#include "ui/toolkit.h"

namespace tk {
namespace {

QColor Rgb(int rgb) { return rgb == uir::NO_COLOR ? QColor() : QColor(QRgb(0xFF000000u | rgb)); }

// Closing a window by its frame presses the panel's own way out.
class Window : public QMainWindow {
 public:
  Window(int handle, int closeControl) : handle_(handle), closeControl_(closeControl) {}

 protected:
  void closeEvent(QCloseEvent *e) override {
    e->ignore();
    FireControl(handle_, closeControl_, EVENT_COMMIT);
  }
  void changeEvent(QEvent *e) override {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) state.lastActive = handle_;
    QMainWindow::changeEvent(e);
  }

 private:
  int handle_, closeControl_;
};

bool IsDialog(const Panel &p) { return !p.def->hasMenuBar; }

// A dialog's window becomes the owner's transient (stacked above it by a window manager,
// and given the dialog window type), at its design place; only while hidden, as Qt
// re-creates a window that changes its parent.
void AttachToOwner(Panel &p) {
  Panel *owner = Owner();
  if (!IsDialog(p) || !owner || p.window->parentWidget() == owner->window || p.window->isVisible())
    return;
  const QRect place = p.window->geometry();
  p.window->setParent(owner->window, Qt::Dialog);
  p.window->setGeometry(place);
}

// Without a window manager nothing keeps the dialogs above a raised owner: they are raised too.
void RaiseDialogsOf(Panel &p) {
  for (auto &[handle, other] : state.panels)
    if (other->window->parentWidget() == p.window && other->window->isVisible()) other->window->raise();
}

void AddPanelKeys(Panel &p) {
  if (IsDialog(p)) {
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), p.window);
    const int handle = p.handle, close = p.def->closeControl;
    QObject::connect(escape, &QShortcut::activated, escape, [handle, close] {
      if (Panel *panel = FindPanel(handle))
        if (QAbstractButton *b = ButtonOf(*panel, close); b && b->isEnabled()) b->click();
    });
  }
  if (p.menuBar) {
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), p.window);
    QMenuBar *bar = p.menuBar->bar;
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
      if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().first());
    });
  }
}

// Tab goes through the operable controls in the definition's order; each shows a clear
// focus mark, and none holds the focus until the operator gives it.
void ChainFocus(Panel &p) {
  QWidget *previous = nullptr;
  for (Control &c : p.controls) {
    if (!c.def->operable || c.def->hidden) continue;
    if (previous) QWidget::setTabOrder(previous, c.widget);
    previous = c.widget;
  }
  // Activation gives the focus back to the window itself while no control has it; Tab
  // passes over the window.
  p.window->setFocusPolicy(Qt::ClickFocus);
  p.window->setFocus();
  p.content->setFocusPolicy(Qt::ClickFocus);
  auto *mark = new FocusMark(p.content);
  QObject::connect(qApp, &QApplication::focusChanged, mark,
                   [mark](QWidget *, QWidget *now) { mark->follow(now); });
}

QFont FontOf(const uir::Control &def, int size) {
  QFont f = QApplication::font();
  if (def.courier) {
    f.setFamily("Courier");
    f.setStyleHint(QFont::TypeWriter);
  }
  // The design's sizes are drawn as pixel heights: its fixed geometry was laid out for that.
  f.setPixelSize(size > 0 ? size : QFontInfo(f).pixelSize());
  return f;
}

QLabel *MakeLabel(QWidget *parent, const std::string &text, int x, int y, QFont font) {
  auto *l = new QLabel(FromCp1251(text), parent);
  l->setFont(font);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// An operator's choice made on items the program has replaced since they were shown:
// the widget is brought up to date and the choice dropped.
bool StaleRow(Control &c, int row, int shownCount, const QString &shownText) {
  const bool current = row >= 0 && row < int(c.items.size()) && shownCount == int(c.items.size()) &&
                       FromCp1251(c.items[row].text) == shownText;
  if (!current) FlushPending();
  return !current;
}

}  // namespace

// What each kind makes of a control: its widget, connected to its callback's events.

QWidget *MakeNumeric(QWidget *parent, Control &c, int) {
  return new Field(parent, Rgb(c.def->backColor), Qt::AlignRight);
}

QWidget *MakeString(QWidget *parent, Control &c, int) {
  return new Field(parent, Rgb(c.def->backColor), Qt::AlignLeft);
}

QWidget *MakeTextMsg(QWidget *parent, Control &c, int) {
  auto *l = new QLabel(parent);
  l->setAttribute(Qt::WA_TranslucentBackground);
  l->setTextFormat(Qt::PlainText);
  if (c.def->textColor != uir::NO_COLOR) {
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Rgb(c.def->textColor));
    l->setPalette(pal);
  }
  return l;
}

// A ring the operator cannot turn shows its item as a field.
QWidget *MakeRing(QWidget *parent, Control &c, int handle) {
  if (!c.def->operable) return new Field(parent, QColor(), Qt::AlignLeft);
  const int id = c.def->id;
  auto *box = new Ring(parent);
  QObject::connect(box, &QComboBox::currentIndexChanged, box, [handle, id, box](int index) {
    Control *c = FindControl(handle, id);
    if (!c || StaleRow(*c, index, box->count(), box->itemText(index))) return;
    c->shown = index;
    c->value = c->items[index].value;
    FireControl(handle, id, EVENT_VAL_CHANGED);
  });
  return box;
}

QWidget *MakeSwitch(QWidget *parent, Control &c, int handle) {
  const int id = c.def->id;
  auto *s = new Switch(parent);
  s->offText = FromCp1251(c.def->offText);
  s->onText = FromCp1251(c.def->onText);
  s->onOperated = [handle, id, s] {
    Control *c = FindControl(handle, id);
    if (!c) return;
    c->value = s->isOn() ? 1 : 0;
    FireControl(handle, id, EVENT_VAL_CHANGED);
  };
  return s;
}

QWidget *MakeToggle(QWidget *parent, Control &c, int handle) {
  const int id = c.def->id;
  auto *b = new Button(parent);
  b->setCheckable(true);
  QObject::connect(b, &QPushButton::clicked, b, [handle, id](bool on) {
    Control *c = FindControl(handle, id);
    if (!c) return;
    c->value = on ? 1 : 0;
    ShowControl(*c);
    FireControl(handle, id, EVENT_VAL_CHANGED);
  });
  return b;
}

QWidget *MakeCommand(QWidget *parent, Control &c, int handle) {
  const int id = c.def->id;
  auto *b = new Button(parent);
  b->setText(DisplayText(c.labelText));
  if (c.def->shortcut) b->setShortcut(QKeySequence(QString::fromLatin1(c.def->shortcut)));
  QObject::connect(b, &QPushButton::clicked, b,
                   [handle, id] { FireControl(handle, id, EVENT_COMMIT); });
  return b;
}

QWidget *MakeLed(QWidget *parent, Control &c, int) {
  return new Lamp(parent, Rgb(c.def->onColor), Rgb(c.def->offColor));
}

QWidget *MakeList(QWidget *parent, Control &c, int handle) {
  const int id = c.def->id;
  auto *list = new CheckList(parent);
  list->onEnter = [handle, id] { FireControl(handle, id, EVENT_COMMIT); };
  QObject::connect(list, &QListWidget::itemChanged, list, [handle, id, list](QListWidgetItem *it) {
    Control *c = FindControl(handle, id);
    int row = list->row(it);
    if (!c || StaleRow(*c, row, list->count(), it->text())) return;
    c->items[row].checked = it->checkState() == Qt::Checked;
    FireControl(handle, id, EVENT_VAL_CHANGED, row);
  });
  QObject::connect(list, &QListWidget::currentRowChanged, list, [handle, id](int row) {
    if (Control *c = FindControl(handle, id)) {
      if (row >= 0 && row < int(c->items.size())) {
        c->shown = row;
        c->value = c->items[row].value;
      }
    }
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [handle, id, list](QListWidgetItem *it) {
    Control *c = FindControl(handle, id);
    if (!c || StaleRow(*c, list->row(it), list->count(), it->text())) return;
    FireControl(handle, id, EVENT_LEFT_DOUBLE_CLICK, list->row(it));
  });
  return list;
}

QWidget *MakePicture(QWidget *parent, Control &, int) {
  auto *f = new QFrame(parent);
  f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return f;
}

QWidget *MakeDecoration(QWidget *parent, Control &c, int) { return new Decoration(parent, Rgb(c.def->backColor)); }

// What a kind adds once the control's label is placed.

void DressSwitch(QWidget *parent, Control &c) {
  const uir::Control &d = *c.def;
  c.offLabel = MakeLabel(parent, d.offText, d.offX, d.offY, FontOf(d, 0));
  c.onLabel = MakeLabel(parent, d.onText, d.onX, d.onY, FontOf(d, 0));
  static_cast<Switch *>(c.widget)->takeClicksOn(c.offLabel, c.onLabel);
}

// A list lines its items up under the words of its label.
void DressList(QWidget *, Control &c) {
  if (c.label) static_cast<CheckList *>(c.widget)->setHeading(c.label);
}

namespace {

void BuildControl(Panel &p, Control &c) {
  const uir::Control &d = *c.def;
  QWidget *parent = p.content;
  const KindTraits &kind = TraitsOf(d.kind);
  QWidget *w = kind.make(parent, c, p.handle);
  c.widget = w;
  w->setFont(FontOf(d, d.fontSize));
  w->setGeometry(d.x, d.y, d.width, d.height);
  if (kind.button) w->setAutoFillBackground(true);
  if (!d.operable && d.kind != uir::Kind::TextMsg) w->setFocusPolicy(Qt::NoFocus);
  if (d.label && d.labelX != uir::NOT_PLACED)
    c.label = MakeLabel(parent, c.labelText, d.labelX, d.labelY, FontOf(d, d.labelFontSize));
  if (kind.dress) kind.dress(parent, c);
  for (QWidget *part : {static_cast<QWidget *>(c.label), static_cast<QWidget *>(c.offLabel),
                        static_cast<QWidget *>(c.onLabel), w})
    if (part && d.hidden) part->hide();
}

// Fills a control's items and value from the definition.
void InitControl(Control &c) {
  const uir::Control &d = *c.def;
  c.value = d.designValue;
  c.text = d.designText ? d.designText : "";
  c.labelText = d.label ? d.label : "";
  c.shown = -1;
  for (int i = 0; i < d.itemCount; ++i) c.items.push_back({d.items[i].text, d.items[i].value, false});
  if (d.itemCount > 0) {
    c.shown = d.designItem;
    c.value = d.items[d.designItem].value;
  }
}

// Whether the widget covers nothing but the panel's background: only frames of
// decorations that lie wholly around it, no fill, no edge and no other widget.
bool OverPlainBackground(Panel &p, QWidget *w) {
  const QRect area = w->geometry();
  for (QObject *o : p.content->children()) {
    auto *other = qobject_cast<QWidget *>(o);
    if (!other || other == w || other->objectName() == QLatin1String("dmmFocusMark") ||
        !other->geometry().intersects(area))
      continue;
    const Control *c = nullptr;
    for (const Control &candidate : p.controls)
      if (candidate.widget == other) c = &candidate;
    const bool decoration = c && c->def->kind == uir::Kind::Decoration;
    // A bare decoration draws a one-pixel bevel along its edges and nothing inside.
    if (!decoration || c->def->backColor != uir::NO_COLOR ||
        !other->geometry().adjusted(1, 1, -1, -1).contains(area))
      return false;
  }
  return true;
}

// Fields without a colour of their own and lamps paint the panel's background where that
// is all that lies behind them, so that a changed value repaints the indicator alone.
void MakeIndicatorsOpaque(Panel &p) {
  const QColor background = p.content->palette().color(QPalette::Window);
  for (Control &c : p.controls) {
    if (!OverPlainBackground(p, c.widget)) continue;
    if (auto *field = dynamic_cast<Field *>(c.widget)) field->setBackdrop(background);
    if (auto *lamp = dynamic_cast<Lamp *>(c.widget)) lamp->setBackdrop(background);
  }
}

// Decorations lie behind everything else, the larger ones behind the smaller.
void StackDecorations(Panel &p) {
  std::vector<Control *> decorations;
  for (Control &c : p.controls)
    if (c.def->kind == uir::Kind::Decoration) decorations.push_back(&c);
  std::sort(decorations.begin(), decorations.end(), [](Control *a, Control *b) {
    return a->def->width * a->def->height < b->def->width * b->def->height;
  });
  for (Control *c : decorations) c->widget->lower();
}

MenuBar *BuildMenuBar(Panel &p) {
  auto *mb = new MenuBar{++state.lastHandle, p.handle, p.window->menuBar(), {}, {}};
  mb->bar->setNativeMenuBar(false);  // in the window, above the content, on every desktop
  const int barHandle = mb->handle;
  for (int i = 0; i < uir::menuEntryCount; ++i) {
    const uir::MenuEntry &e = uir::menuBar[i];
    QString text = e.text ? DisplayText(e.text) : QString();
    QMenu *holder = e.parent ? mb->menus[e.parent] : nullptr;
    switch (e.kind) {
      case uir::MenuKind::Menu:
        mb->menus[e.id] = mb->bar->addMenu(text);
        mb->actions[e.id] = mb->menus[e.id]->menuAction();
        break;
      case uir::MenuKind::Separator:
        mb->actions[e.id] = holder->addSeparator();
        break;
      case uir::MenuKind::Submenu:
        break;  // made with the item that opens it
      case uir::MenuKind::Item: {
        const bool opensSubmenu = i + 1 < uir::menuEntryCount &&
                                  uir::menuBar[i + 1].kind == uir::MenuKind::Submenu &&
                                  uir::menuBar[i + 1].parent == e.id;
        if (opensSubmenu) {
          QMenu *sub = holder->addMenu(text);
          mb->menus[uir::menuBar[i + 1].id] = sub;
          mb->actions[e.id] = sub->menuAction();
          break;
        }
        QAction *a = holder->addAction(text);
        if (e.shortcut) {
          a->setShortcut(QKeySequence(QString::fromLatin1(e.shortcut)));
          a->setShortcutContext(Qt::WindowShortcut);
        }
        if (e.checkedAtLoad >= 0) {
          a->setCheckable(true);
          a->setChecked(e.checkedAtLoad == 1);
        }
        const int item = e.id;
        QObject::connect(a, &QAction::triggered, a, [barHandle, item, a](bool checked) {
          // Check marks are the program's to set: undo the toggle Qt made.
          if (a->isCheckable()) {
            QSignalBlocker block(a);
            a->setChecked(!checked);
          }
          FireMenu(barHandle, item);
        });
        mb->actions[e.id] = a;
        break;
      }
    }
  }
  state.menuBars[mb->handle] = mb;
  return mb;
}

}  // namespace
}  // namespace tk

using namespace tk;

int LoadPanel(int parent, const char *file, int resourceId) {
  if (parent != 0 || !file || std::strcmp(file, uir::fileName) != 0) return UIE_NO_SUCH_RESOURCE;
  const uir::Panel *def = uir::FindPanel(resourceId);
  if (!def) return UIE_NO_SUCH_RESOURCE;
  auto *p = new Panel{++state.lastHandle, def, nullptr, nullptr, {}, nullptr};
  auto *window = new Window(p->handle, def->closeControl);
  p->window = window;
  window->setWindowTitle(FromCp1251(def->title));
  p->content = new QWidget(window);
  QPalette pal = p->content->palette();
  pal.setColor(QPalette::Window, Rgb(def->background));
  pal.setColor(QPalette::Button, Rgb(def->background));  // the buttons' flat face
  window->setPalette(pal);
  p->content->setAutoFillBackground(true);
  p->content->setFixedSize(def->width, def->height);
  window->setCentralWidget(p->content);
  p->controls.resize(def->controlCount);
  state.panels[p->handle] = p;
  for (int i = 0; i < def->controlCount; ++i) {
    Control &c = p->controls[i];
    c = Control{&def->controls[i], nullptr, nullptr, nullptr, nullptr, 0, {}, {}, {}, -1};
    InitControl(c);
    BuildControl(*p, c);
    ShowControl(c);
  }
  StackDecorations(*p);
  MakeIndicatorsOpaque(*p);
  if (def->hasMenuBar) p->menuBar = BuildMenuBar(*p);
  ChainFocus(*p);
  AddPanelKeys(*p);
  DescribeForAccessibility(*p);
  window->adjustSize();
  window->setFixedSize(window->sizeHint());
  // The design position is that of the panel's inside; a window manager adds its frame around.
  window->setGeometry(QRect(QPoint(def->screenX, def->screenY), window->size()));
  PaceFrames(window);
  return p->handle;
}

namespace {

// A panel shown goes to the X server at once, so that the window manager maps it while the
// program goes on (filling the selection list, say) rather than after.
void SendToDisplay() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 && x11->connection()) xcb_flush(x11->connection());
}

}  // namespace

int DisplayPanel(int panel) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  FlushPending();
  AttachToOwner(*p);
  p->window->show();
  p->window->raise();
  RaiseDialogsOf(*p);
  p->window->activateWindow();
  SendToDisplay();
  return 0;
}

int HidePanel(int panel) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  p->window->hide();
  return 0;
}

int SetActivePanel(int panel) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  p->window->raise();
  RaiseDialogsOf(*p);
  p->window->activateWindow();
  return 0;
}

int DiscardPanel(int panel) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  if (p->menuBar) {
    state.menuBars.erase(p->menuBar->handle);
    delete p->menuBar;
  }
  ForgetPending(*p);
  state.panels.erase(panel);
  // Its dialogs outlive it as windows of their own.
  for (auto &[handle, other] : state.panels)
    if (other->window->parentWidget() == p->window) {
      const QRect place = other->window->geometry();
      other->window->setParent(nullptr, Qt::Window);
      other->window->setGeometry(place);
    }
  if (state.lastActive == panel) state.lastActive = 0;
  delete p->window;
  delete p;
  return 0;
}

int GetPanelMenuBar(int panel) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  return p->menuBar ? p->menuBar->handle : 0;
}

int GetPanelAttribute(int panel, int attribute, int *value) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  if (attribute != ATTR_VISIBLE || !value) return UIE_BAD_ARGUMENT;
  *value = p->window->isVisible() ? 1 : 0;
  return 0;
}

int SetPanelAttribute(int panel, int attribute, const char *text) {
  Panel *p = FindPanel(panel);
  if (!p) return UIE_NO_SUCH_PANEL;
  if (attribute != ATTR_TITLE || !text) return UIE_BAD_ARGUMENT;
  QString title = FromCp1251(text);
  if (title != p->window->windowTitle()) p->window->setWindowTitle(title);
  return 0;
}

int SetMenuBarAttribute(int menuBar, int menuItem, int attribute, int value) {
  MenuBar *mb = FindMenuBar(menuBar);
  if (!mb) return UIE_NO_SUCH_PANEL;
  auto it = mb->actions.find(menuItem);
  if (it == mb->actions.end()) return UIE_NO_SUCH_CONTROL;
  if (attribute != ATTR_CHECKED) return UIE_BAD_ARGUMENT;
  QSignalBlocker block(it->second);
  it->second->setCheckable(true);
  it->second->setChecked(value != 0);
  return 0;
}

int GetMenuBarAttribute(int menuBar, int menuItem, int attribute, int *value) {
  MenuBar *mb = FindMenuBar(menuBar);
  if (!mb) return UIE_NO_SUCH_PANEL;
  auto it = mb->actions.find(menuItem);
  if (it == mb->actions.end()) return UIE_NO_SUCH_CONTROL;
  if (attribute != ATTR_CHECKED || !value) return UIE_BAD_ARGUMENT;
  *value = it->second->isChecked() ? 1 : 0;
  return 0;
}
