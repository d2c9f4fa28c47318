// The widgets of the control kinds that Qt lacks or that must draw cheaply: value field,
// binary switch, LED, decoration, picture, the button, ring and list that report operator
// actions at once, and the focus mark.
#pragma once
#include <QColor>
#include <QLabel>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/qt/glyphs.h"

namespace tk {

// A read-only one-line field; repaints only when its text changes, and a number only
// where its glyphs changed. A text wider than the field is drawn in a smaller size of the
// field's font, so that all of it shows.
class Field : public QFrame {
 public:
  Field(QWidget *parent, QColor background, Qt::Alignment align);
  void setText(const QString &text);
  // Where nothing but the panel's plain background lies behind it, the field paints that
  // colour itself, so that a changed text repaints the field alone.
  void setBackdrop(QColor panelBackground);
  const QString &text() const { return text_; }
  QRect textBox() const;     // where the text goes
  QFont drawingFont() const;  // the font the current text is drawn in

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  bool paintsWindow() const;  // the paint under way goes to the window, not into a picture
  GlyphText glyphText(const QFont &f) const;  // the text as drawn in font f

  QString text_;
  QColor background_;
  Qt::Alignment align_;
  QImage face_;            // the background with the sunken frame, as last drawn
  qint64 faceLook_ = 0;    // the palette and state it was drawn in
  QStyle::State faceState_;
  GlyphImage number_;      // the text put together from glyphs, where it is a number
};

// Two-position switch; the operator flips it with a click or the space key.
class Switch : public QWidget {
 public:
  explicit Switch(QWidget *parent);
  void setOn(bool on);
  bool isOn() const { return on_; }
  void operate();  // as the operator's click: flip and report
  // A click on the text of a position turns the switch to it, as Left and Right do.
  void takeClicksOn(QLabel *offSide, QLabel *onSide);
  std::function<void()> onOperated;
  QString offText, onText;  // what the two positions read as

 protected:
  void paintEvent(QPaintEvent *) override;
  void mousePressEvent(QMouseEvent *) override;
  void keyPressEvent(QKeyEvent *) override;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  void turn(bool on);  // as the operator: to that position, reported if it moved
  bool on_ = false;
  QPointer<QLabel> offSide_, onSide_;
};

class Lamp : public QWidget {
 public:
  Lamp(QWidget *parent, QColor on, QColor off);
  void setOn(bool on);
  void setBackdrop(QColor panelBackground);  // as a field's
  bool isOn() const { return on_; }

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  void drawFace(QPainter &p) const;
  bool on_ = false;
  QColor onColor_, offColor_;
  QColor backdrop_;  // invalid: whatever lies behind shows around the lamp
  QImage faces_[2];  // over a backdrop: the lamp as drawn off and on
};

// A frame, or a filled box when it has a colour.
class Decoration : public QWidget {
 public:
  Decoration(QWidget *parent, QColor fill);

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  QColor fill_;
};

// A push button whose shortcut or access key presses it at once, like a click, as do Enter
// and Space while it has focus. Its face is flat in its palette's button colour whatever
// the style; its text uses the whole face (the design's buttons are narrow) and always
// shows the access key.
class Button : public QPushButton {
 public:
  explicit Button(QWidget *parent) : QPushButton(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  bool event(QEvent *e) override;
  void keyPressEvent(QKeyEvent *e) override;
  void paintEvent(QPaintEvent *) override;
};

// A drop-down ring that only a deliberate act changes: the wheel turns it only while it
// has focus, and turning the wheel gives it none.
class Ring : public QComboBox {
 public:
  explicit Ring(QWidget *parent);

 protected:
  void wheelEvent(QWheelEvent *e) override;
};

// A clear frame around whichever operable control of its panel has the keyboard focus,
// drawn just outside the control and above its neighbours; it takes no input.
class FocusMark : public QWidget {
 public:
  explicit FocusMark(QWidget *content);
  void follow(QWidget *focused);  // nullptr or a widget of another panel: hidden

 protected:
  void paintEvent(QPaintEvent *) override;

 private:
  QPointer<QWidget> target_;
};

// A list whose Enter key is reported. Items of blank-separated words, as many as its
// heading has, are drawn as columns under the heading's words: each column right-aligned,
// its widest entry centred under its word, the columns apart. The items' texts stay as
// written; other items are drawn as they are.
class CheckList : public QListWidget {
 public:
  explicit CheckList(QWidget *parent);
  ~CheckList() override;
  void setHeading(QLabel *heading);
  // Where a row's words are drawn, in the viewport; empty: the row is drawn as it is.
  std::vector<QRect> columnRects(int row) const;
  std::function<void()> onEnter;

 protected:
  void keyPressEvent(QKeyEvent *e) override;

 private:
  friend class Columns;
  std::vector<int> columnRights(const QFont &font) const;  // right edges, or none
  const std::vector<int> &widestEntries(const QFont &font, size_t columns) const;
  QPointer<QLabel> heading_;
  // The widest entry of each column in one font, kept until the items change: every row
  // drawn asks for the columns, and a station lists hundreds of rows.
  mutable std::vector<int> widest_;
  mutable QFont widestFont_;
  mutable size_t widestColumns_ = 0;
  mutable bool widestKnown_ = false;
};

}  // namespace tk
