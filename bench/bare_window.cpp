// The yardstick of the start-up time: a bare Qt program that builds the same widgets as
// the three panels of the definition (plain Qt widgets of each control's kind, at its
// geometry, and the menu bar) and shows the main panel. No toolkit, no driver, no search.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

#include "ui/dmm_uir.h"
#include "ui/qt/cp1251.h"
#include "ui/uir_def.h"

namespace {

QWidget *PlainWidget(const uir::Control &c, QWidget *parent) {
  switch (c.kind) {
    case uir::Kind::Ring: {
      auto *box = new QComboBox(parent);
      for (int i = 0; i < c.itemCount; ++i) box->addItem(tk::FromCp1251(c.items[i].text));
      return box;
    }
    case uir::Kind::Toggle:
    case uir::Kind::Command:
      return new QPushButton(tk::FromCp1251(c.label ? c.label : c.offText ? c.offText : ""), parent);
    case uir::Kind::List:
      return new QListWidget(parent);
    case uir::Kind::Numeric:
    case uir::Kind::String:
    case uir::Kind::TextMsg:
      return new QLabel(tk::FromCp1251(c.designText ? c.designText : ""), parent);
    default:
      return new QFrame(parent);
  }
}

QMainWindow *PlainPanel(const uir::Panel &p) {
  auto *window = new QMainWindow;
  window->setWindowTitle(tk::FromCp1251(p.title));
  auto *content = new QWidget(window);
  content->setFixedSize(p.width, p.height);
  for (int i = 0; i < p.controlCount; ++i) {
    const uir::Control &c = p.controls[i];
    PlainWidget(c, content)->setGeometry(c.x, c.y, c.width, c.height);
    if (c.label && c.labelX != uir::NOT_PLACED) new QLabel(tk::FromCp1251(c.label), content);
  }
  window->setCentralWidget(content);
  if (p.hasMenuBar) {
    QMenu *menu = nullptr;
    for (int i = 0; i < uir::menuEntryCount; ++i) {
      const uir::MenuEntry &e = uir::menuBar[i];
      if (e.kind == uir::MenuKind::Menu) menu = window->menuBar()->addMenu(tk::FromCp1251(e.text));
      if (e.kind == uir::MenuKind::Item && menu) menu->addAction(tk::FromCp1251(e.text));
    }
  }
  window->move(p.screenX, p.screenY);
  return window;
}

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QMainWindow *shown = nullptr;
  for (int id : {MP, SI, ABOUT}) {
    QMainWindow *w = PlainPanel(*uir::FindPanel(id));
    if (id == MP) shown = w;
  }
  shown->show();
  return app.exec();
}
