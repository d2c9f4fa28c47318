// How indicators and the selection list draw their texts: a text wider than its field is
// set smaller and shows whole; a number's frame repaints the glyphs that changed and the
// window shows the whole number; the list's blank-padded numbers stand in columns under
// the heading's words, while the items keep the texts the program wrote.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/operator.h"
#include "tests/ui/panel_fixture.h"
#include "ui/qt/cp1251.h"
#include "ui/qt/registry.h"
#include "ui/qt/widgets.h"

namespace {

tk::Field *FieldOf(int panel, int control) { return dynamic_cast<tk::Field *>(tk::FindControl(panel, control)->widget); }

// Every indicator with the widest value it is given, and one that fits as designed.
TEST_F(Panels, AnIndicatorShowsItsWidestValueWholeInASmallerSizeOfItsFont) {
  struct Case {
    int resource, control;
    const char *widest, *usual;
  };
  const Case cases[] = {
      {MP, mp::K, "65535", "0"},
      {MP, mp::S, "65535", "12"},
      {MP, mp::I, "65535", "0"},
      {MP, mp::RESULT, "-1.234567E-10", "1.250000E+0"},
      {MP, mp::RESULT, "9.900000E+37", "-4.000000E+2"},
      {MP, mp::UNITS, "    mV=", "    U="},
      {ABOUT, about::SOFT_VERSION, "10.106.1065", "1.06"},
      {ABOUT, about::DRVR_VERSION, "A.12.345-6789", "1.2.0"},
  };
  for (const Case &c : cases) {
    tk::Field *field = FieldOf(Handle(c.resource), c.control);
    ASSERT_NE(field, nullptr) << c.control;
    const QFont designed = field->font();
    for (const char *text : {c.widest, c.usual}) {
      field->setText(QString::fromLatin1(text));
      const QFont f = field->drawingFont();
      EXPECT_LE(QFontMetricsF(f, field).horizontalAdvance(field->text()), field->textBox().width())
          << text << " is cut off at " << f.pixelSize() << " px";
      EXPECT_EQ(f.family(), designed.family()) << text;
      EXPECT_LE(f.pixelSize(), designed.pixelSize()) << text;
    }
    EXPECT_EQ(field->drawingFont(), designed) << c.usual << " fits as designed";
  }
}

// What a right-aligned field drew before it kept its glyphs: the blank field, with the
// text laid out and drawn on it.
QImage LaidOut(tk::Field *field, const QString &text) {
  field->setText(QString());
  QPixmap blank = field->grab();
  field->setText(text);
  QPainter p(&blank);
  p.setFont(field->drawingFont());
  p.setPen(field->palette().color(QPalette::WindowText));
  p.drawText(field->textBox(), int(Qt::AlignRight | Qt::AlignVCenter) | Qt::TextSingleLine, text);
  p.end();
  return blank.toImage();
}

TEST_F(Panels, ANumberDrawnFromTheFieldsGlyphsLooksAsLaidOutText) {
  for (int control : {mp::RESULT, mp::K}) {
    tk::Field *field = FieldOf(mp_, control);
    for (int i = 0; i < 60; ++i) {
      const double v = (i % 2 ? -1 : 1) * std::pow(10.0, i % 41 - 20) * (1 + (i * 7919 % 1000) / 1000.0);
      const QString text = control == mp::K ? QString::number(i * 1093 % 65536) : tk::FormatNumber(*tk::FindControl(mp_, control)->def, v);
      const QImage expected = LaidOut(field, text);
      EXPECT_EQ(field->grab().toImage(), expected) << text.toStdString();
    }
  }
}

// The paints a widget receives: the part of it each one asked for.
class PaintedParts : public QObject {
 public:
  explicit PaintedParts(QWidget *w) : widget_(w) { widget_->installEventFilter(this); }
  ~PaintedParts() override { widget_->removeEventFilter(this); }
  std::vector<QRect> parts;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) parts.push_back(static_cast<QPaintEvent *>(e)->rect());
    return false;
  }

 private:
  QWidget *widget_;
};

// What a field's window shows where the field is.
QImage InWindow(QWidget *field) {
  QWidget *window = field->window();
  const QPoint at = field->mapTo(window, QPoint());
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), field->width(), field->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

QImage Expected(tk::Field *field, const QString &text) {
  return LaidOut(field, text).convertToFormat(QImage::Format_RGB32);
}

// The main panel shown, with RESULT drawn once.
tk::Field *ShownResult(int mainPanel) {
  DisplayPanel(mainPanel);
  tk::Field *field = FieldOf(mainPanel, mp::RESULT);
  if (!QTest::qWaitForWindowExposed(field->window())) return nullptr;
  ProcessDrawEvents();
  return field;
}

// A run's frames repaint the glyphs that changed and no more, and what stands in the
// window afterwards is the whole number, as laid out text would show it.
TEST_F(Panels, AFrameRepaintsTheChangedDigitsAndTheWindowShowsTheWholeNumber) {
  tk::Field *field = ShownResult(mp_);
  ASSERT_NE(field, nullptr);
  // A change of one digit, of several, of the sign, of the exponent's length, the
  // overload and back, the same value again.
  const double values[] = {1.234567, 1.234568, 1.234568, 1.239999, -1.239999, 1.2e-10, 9.9e37, 0.0, 1.234567, 2.5};
  std::vector<QString> texts;
  std::vector<QImage> shown;
  std::vector<std::vector<QRect>> painted;
  for (double v : values) {
    PaintedParts paints(field);
    SetCtrlVal(mp_, mp::RESULT, v);
    ProcessDrawEvents();
    texts.push_back(field->text());
    shown.push_back(InWindow(field));
    painted.push_back(paints.parts);
  }
  ASSERT_EQ(painted[1].size(), 1u);
  EXPECT_LT(painted[1][0].width(), field->width() / 4) << "one digit changed";
  EXPECT_TRUE(painted[2].empty()) << "the same value again";
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(shown[i], Expected(field, texts[i])) << texts[i].toStdString();
}

// A picture taken of the field, whole or in part, before the frame is due leaves the
// changed number to the frame.
TEST_F(Panels, APaintBeforeTheFrameLeavesTheChangedNumberToIt) {
  tk::Field *field = ShownResult(mp_);
  ASSERT_NE(field, nullptr);
  const QRect parts[] = {QRect(0, 0, field->width() / 3, field->height()), field->rect()};
  for (const QRect &part : parts) {
    SetCtrlVal(mp_, mp::RESULT, 1.234567);
    ProcessDrawEvents();
    SetCtrlVal(mp_, mp::RESULT, -7.654321);
    field->grab(part);
    ProcessDrawEvents();
    const QString shown = field->text();
    EXPECT_EQ(InWindow(field), Expected(field, shown)) << part.width() << " px wide";
  }
}

// A number written while its panel is hidden is the one shown when the panel is back,
// once the platform has exposed the window again.
TEST_F(Panels, ANumberWrittenWhileThePanelIsHiddenShowsWhenItIsBack) {
  tk::Field *field = ShownResult(mp_);
  ASSERT_NE(field, nullptr);
  SetCtrlVal(mp_, mp::RESULT, 1.234567);
  ProcessDrawEvents();
  const QImage before = InWindow(field);
  HidePanel(mp_);
  SetCtrlVal(mp_, mp::RESULT, -7.654321);
  ProcessDrawEvents();
  DisplayPanel(mp_);
  for (int waited = 0; waited < 1000 && InWindow(field) == before; waited += 10) QTest::qWait(10);
  const QString shown = field->text();
  EXPECT_EQ(InWindow(field), Expected(field, shown));
}

// The lines as the program formats them, blank-padded for fixed-width digits.
const char *const LINES[] = {"   0          0         1         1     1FC",
                             "   0          0        12       130     1FC",
                             "   1      65535       255       255    FFFC"};

TEST_F(Panels, SelectionListNumbersStandInColumnsUnderTheHeadingsWords) {
  for (int i = 0; i < 3; ++i) InsertListItem(si_, si::LIST, -1, LINES[i], int32_t(i));
  DisplayPanel(si_);
  ProcessDrawEvents();
  tk::Control *list = tk::FindControl(si_, si::LIST);
  auto *columns = static_cast<tk::CheckList *>(list->widget);
  std::vector<std::vector<QRect>> rows;
  for (int i = 0; i < 3; ++i) {
    rows.push_back(columns->columnRects(i));
    ASSERT_EQ(rows.back().size(), 5u) << "row " << i << " not drawn in columns";
    EXPECT_EQ(op::ShownListItem(si_, si::LIST, i), LINES[i]) << "the item's text changed";
  }
  // The heading's words, where they stand over the list's viewport.
  QLabel *heading = list->label;
  const QString titles = heading->text();
  const QFontMetrics hm(heading->font());
  std::vector<int> centres;
  for (int start = 0; start < titles.size();) {
    if (titles[start] == QLatin1Char(' ')) {
      ++start;
      continue;
    }
    int end = titles.indexOf(QLatin1Char(' '), start);
    if (end < 0) end = int(titles.size());
    const int x = hm.horizontalAdvance(titles.left(start)) + hm.horizontalAdvance(titles.mid(start, end - start)) / 2;
    centres.push_back(columns->viewport()->mapFrom(heading->parentWidget(), heading->mapToParent(QPoint(x, 0))).x());
    start = end;
  }
  ASSERT_EQ(centres.size(), 5u);
  int previousRight = INT32_MIN;
  for (size_t k = 0; k < 5; ++k) {
    int left = INT32_MAX;
    for (const auto &row : rows) {
      EXPECT_EQ(row[k].right(), rows[0][k].right()) << "column " << k << " is not right-aligned";
      left = std::min(left, row[k].left());
    }
    EXPECT_GT(left, previousRight) << "column " << k << " runs into the one before";
    EXPECT_LE(left, centres[k]) << "column " << k << " stands right of its heading";
    EXPECT_GE(rows[0][k].right(), centres[k]) << "column " << k << " stands left of its heading";
    previousRight = rows[0][k].right();
  }
}

// The columns' widths are kept between rows drawn; items written since must widen them.
TEST_F(Panels, SelectionListColumnsFollowTheItemsWrittenSinceTheLastDrawing) {
  InsertListItem(si_, si::LIST, -1, LINES[0], int32_t(0));
  DisplayPanel(si_);
  ProcessDrawEvents();
  auto *columns = static_cast<tk::CheckList *>(tk::FindControl(si_, si::LIST)->widget);
  const std::vector<QRect> narrow = columns->columnRects(0);
  ASSERT_EQ(narrow.size(), 5u);
  ClearListCtrl(si_, si::LIST);
  InsertListItem(si_, si::LIST, -1, LINES[0], int32_t(0));
  InsertListItem(si_, si::LIST, -1, LINES[2], int32_t(2));
  ProcessDrawEvents();
  const std::vector<QRect> wide = columns->columnRects(0);
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_GT(wide[1].right(), narrow[1].right()) << "the column of 65535 did not widen";
}

TEST_F(Panels, ListItemsOfOtherShapesAreDrawnAsWritten) {
  InsertListItem(si_, si::LIST, -1, "no instrument", int32_t(0));
  EXPECT_TRUE(static_cast<tk::CheckList *>(tk::FindControl(si_, si::LIST)->widget)->columnRects(0).empty());
}

}  // namespace
