// Drawing and input of the toolkit's own widgets.
#include "ui/qt/widgets.h"

#include <QAccessible>
#include <QBackingStore>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "ui/qt/accessible.h"
#include "ui/qt/state.h"

namespace tk {
namespace {

// A switch or lamp that flipped is told to screen readers, when one listens, as a change of
// its checked state: Qt's bridge drops a value change of a widget that has no value.
void AnnounceFlip(QObject *w) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent e(w, changed);
  QAccessible::updateAccessibility(&e);
}

// The classic bevel: light upper-left and dark lower-right when raised, the reverse when sunken.
void DrawBevel(QPainter &p, QRect r, bool sunken) {
  const QColor light(0xFF, 0xFF, 0xFF), dark(0x80, 0x80, 0x80);
  p.setPen(sunken ? dark : light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(sunken ? light : dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

Field::Field(QWidget *parent, QColor background, Qt::Alignment align)
    : QFrame(parent),
      background_(background),
      align_(align),
      number_(this, [this] { return glyphText(drawingFont()); }) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAttribute(Qt::WA_OpaquePaintEvent, background_.isValid());
}

void Field::setText(const QString &text) {
  if (text == text_) return;
  text_ = text;
  if (!number_.textChanged()) update();
  TellReaders(this);
}

// Qt paints a window's widgets into its backing store, whose pixels go to the screen; a
// picture of a widget is painted into the picture instead.
bool Field::paintsWindow() const {
  QBackingStore *store = window()->backingStore();
  QPoint offset;
  return store && redirected(&offset) == store->paintDevice();
}

GlyphText Field::glyphText(const QFont &f) const {
  return {text_, f, devicePixelRatioF(), rect(), contentsRect(), textBox(), align_, background_,
          palette().color(QPalette::WindowText).rgb()};
}

void Field::setBackdrop(QColor panelBackground) {
  if (background_.isValid() || !panelBackground.isValid()) return;
  background_ = panelBackground;
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect Field::textBox() const { return contentsRect().adjusted(2, 0, -2, 0); }

QFont Field::drawingFont() const {
  const QFont &f = font();
  const qreal room = textBox().width();
  // Most texts fit with room to spare: the characters' own advances, which the font engine
  // keeps, settle it without laying the text out.
  qreal sum = 0;
  if (!number_.sumAdvances(f, devicePixelRatioF(), text_, &sum)) {
    QFontMetricsF m(f, this);
    sum = 0;
    for (QChar c : text_) sum += m.horizontalAdvance(c);
  }
  if (sum <= room * 0.9) return f;
  QFont fitted = f;
  while (QFontMetricsF(fitted, this).horizontalAdvance(text_) > room && fitted.pixelSize() > 1)
    fitted.setPixelSize(fitted.pixelSize() - 1);
  return fitted;
}

// An opaque field's background and frame are the same in every frame: they are drawn once
// into an image, which each frame copies before the text. The frame lies outside the text's
// clip, so it shows as if drawn over the text, as QFrame draws it.
void Field::paintEvent(QPaintEvent *e) {
  const qreal ratio = devicePixelRatioF();
  QStyleOptionFrame look;
  if (background_.isValid()) initStyleOption(&look);
  if (background_.isValid() && (face_.size() != size() * ratio || face_.devicePixelRatio() != ratio ||
                                faceLook_ != look.palette.cacheKey() || faceState_ != look.state)) {
    face_ = QImage(size() * ratio, QImage::Format_RGB32);
    face_.setDevicePixelRatio(ratio);
    faceLook_ = look.palette.cacheKey();
    faceState_ = look.state;
    QPainter f(&face_);
    f.fillRect(rect(), background_);
    drawFrame(&f);
  }
  const QFont f = drawingFont();
  number_.useFont(f, ratio);
  QPainter p(this);
  const GlyphText text = glyphText(f);
  if (number_.paint(p, *e, face_, text, paintsWindow())) return;
  if (background_.isValid()) {
    p.drawImage(0, 0, face_);
    p.setClipRect(contentsRect());
  }
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(f);
  if (!number_.draw(p, text))
    p.drawText(textBox(), int(align_ | Qt::AlignVCenter) | Qt::TextSingleLine, text_);
  p.end();
  if (!background_.isValid()) QFrame::paintEvent(e);
}

Switch::Switch(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void Switch::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  update();
  AnnounceFlip(this);
}

void Switch::operate() {
  setOn(!on_);
  if (onOperated) onOperated();
}

void Switch::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.setBrush(QColor(0x80, 0x80, 0x80));
  p.drawRect(r);
  int half = r.width() / 2;
  QRect knob = on_ ? QRect(r.left() + half, r.top(), r.width() - half, r.height())
                   : QRect(r.left(), r.top(), half, r.height());
  p.setBrush(QColor(0xE0, 0xE0, 0xE0));
  p.drawRect(knob);
}

void Switch::turn(bool on) {
  if (on != on_) operate();
}

void Switch::takeClicksOn(QLabel *offSide, QLabel *onSide) {
  offSide_ = offSide;
  onSide_ = onSide;
  for (QLabel *side : {offSide, onSide})
    if (side) side->installEventFilter(this);
}

bool Switch::eventFilter(QObject *o, QEvent *e) {
  if (e->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton ||
      (o != offSide_ && o != onSide_) || !isEnabled())
    return false;
  setFocus(Qt::MouseFocusReason);
  turn(o == onSide_);
  return true;
}

void Switch::mousePressEvent(QMouseEvent *) { operate(); }

void Switch::keyPressEvent(QKeyEvent *e) {
  if (e->key() == Qt::Key_Space)
    operate();
  else if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)
    turn(e->key() == Qt::Key_Right);
  else
    QWidget::keyPressEvent(e);
}

Lamp::Lamp(QWidget *parent, QColor on, QColor off) : QWidget(parent), onColor_(on), offColor_(off) {}

void Lamp::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  update();
  AnnounceFlip(this);
}

void Lamp::setBackdrop(QColor panelBackground) {
  backdrop_ = panelBackground;
  for (QImage &face : faces_) face = QImage();
  setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.isValid());
}

// Over a backdrop the lamp is opaque, and each of its two looks is drawn once.
void Lamp::paintEvent(QPaintEvent *) {
  const qreal ratio = devicePixelRatioF();
  QPainter p(this);
  if (!backdrop_.isValid()) return drawFace(p);
  QImage &face = faces_[on_ ? 1 : 0];
  if (face.size() != size() * ratio || face.devicePixelRatio() != ratio) {
    face = QImage(size() * ratio, QImage::Format_RGB32);
    face.setDevicePixelRatio(ratio);
    QPainter f(&face);
    f.fillRect(rect(), backdrop_);
    drawFace(f);
  }
  p.drawImage(0, 0, face);
}

void Lamp::drawFace(QPainter &p) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x30, 0x30, 0x30));
  p.setBrush(on_ ? onColor_ : offColor_);
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

Decoration::Decoration(QWidget *parent, QColor fill) : QWidget(parent), fill_(fill) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Decoration::paintEvent(QPaintEvent *) {
  QPainter p(this);
  if (fill_.isValid()) {
    p.fillRect(rect(), fill_);
    return;
  }
  DrawBevel(p, rect().adjusted(0, 0, -1, -1), false);
}

bool Button::event(QEvent *e) {
  if (e->type() == QEvent::Shortcut) {
    if (isEnabled()) click();
    return true;
  }
  return QPushButton::event(e);
}

void Button::keyPressEvent(QKeyEvent *e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (!e->isAutoRepeat()) click();
    return;
  }
  QPushButton::keyPressEvent(e);
}

void Button::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const bool sunken = isDown() || isChecked();
  p.fillRect(rect(), palette().color(QPalette::Button));
  p.setPen(QColor(0x40, 0x40, 0x40));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  DrawBevel(p, rect().adjusted(1, 1, -2, -2), sunken);
  p.setPen(palette().color(QPalette::ButtonText));
  // A text wider than the face is set a little smaller rather than cut off.
  QRect face = rect().adjusted(2, 0, -2, 0).translated(sunken ? 1 : 0, sunken ? 1 : 0);
  QFont f = font();
  QString plain = text();
  plain.remove(QLatin1Char('&'));
  while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(plain) > face.width())
    f.setPixelSize(f.pixelSize() - 1);
  p.setFont(f);
  p.drawText(face, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
             text());
}

Ring::Ring(QWidget *parent) : QComboBox(parent) { setFocusPolicy(Qt::StrongFocus); }

void Ring::wheelEvent(QWheelEvent *e) {
  if (hasFocus())
    QComboBox::wheelEvent(e);
  else
    e->ignore();
}

FocusMark::FocusMark(QWidget *content) : QWidget(content) {
  setObjectName(QStringLiteral("dmmFocusMark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

void FocusMark::follow(QWidget *focused) {
  target_ = focused && focused->parentWidget() == parentWidget() ? focused : nullptr;
  if (!target_) return hide();
  constexpr int margin = 3;
  setGeometry(target_->geometry().adjusted(-margin, -margin, margin, margin));
  raise();
  show();
  update();
}

void FocusMark::paintEvent(QPaintEvent *) {
  QPainter p(this);
  QPen pen(QColor(0x00, 0x30, 0xC0), 2);
  pen.setJoinStyle(Qt::MiterJoin);
  p.setPen(pen);
  p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

namespace {

// The words of a text and where each starts.
std::vector<std::pair<int, QString>> Words(const QString &text) {
  std::vector<std::pair<int, QString>> words;
  for (int i = 0; i < text.size();) {
    if (text[i].isSpace()) {
      ++i;
      continue;
    }
    int end = i;
    while (end < text.size() && !text[end].isSpace()) ++end;
    words.emplace_back(i, text.mid(i, end - i));
    i = end;
  }
  return words;
}

}  // namespace

// Draws a list's items in the columns of its heading.
class Columns : public QStyledItemDelegate {
 public:
  explicit Columns(CheckList *list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const std::vector<int> rights = list_->columnRights(opt.font);
    const auto words = Words(opt.text);
    if (rights.empty() || words.size() != rights.size()) return QStyledItemDelegate::paint(p, option, index);
    opt.text.clear();
    QStyle *style = list_->style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, list_);
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, list_);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    p->save();
    p->setFont(opt.font);
    p->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                            : QPalette::Text));
    const QFontMetrics m(opt.font);
    for (size_t k = 0; k < words.size(); ++k) {
      const int w = m.horizontalAdvance(words[k].second);
      p->drawText(QRect(rights[k] - w, box.top(), w, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                  words[k].second);
    }
    p->restore();
  }

 private:
  CheckList *list_;
};

CheckList::CheckList(QWidget *parent) : QListWidget(parent) {
  setItemDelegate(new Columns(this));
  const auto forget = [this] { widestKnown_ = false; };
  QAbstractItemModel *m = model();
  connect(m, &QAbstractItemModel::rowsInserted, this, forget);
  connect(m, &QAbstractItemModel::rowsRemoved, this, forget);
  connect(m, &QAbstractItemModel::rowsMoved, this, forget);
  connect(m, &QAbstractItemModel::dataChanged, this, forget);
  connect(m, &QAbstractItemModel::modelReset, this, forget);
  connect(m, &QAbstractItemModel::layoutChanged, this, forget);
}

// The list's items go after this part of it is gone: their removal must not reach it.
CheckList::~CheckList() { disconnect(model(), nullptr, this, nullptr); }

void CheckList::setHeading(QLabel *heading) {
  heading_ = heading;
  viewport()->update();
}

std::vector<int> CheckList::columnRights(const QFont &font) const {
  if (!heading_) return {};
  const auto titles = Words(heading_->text());
  if (titles.empty()) return {};
  const std::vector<int> &widest = widestEntries(font, titles.size());
  if (widest.empty()) return {};
  const QFontMetrics m(font);
  const QFontMetrics headingMetrics(heading_->font());
  const int gap = m.horizontalAdvance(QLatin1Char(' '));
  const int scrolled = horizontalScrollBar()->value();
  std::vector<int> rights;
  int leftFree = INT_MIN / 2;  // where the next column may begin
  for (size_t k = 0; k < titles.size(); ++k) {
    const auto &[start, title] = titles[k];
    const int centre = heading_->contentsRect().left() + headingMetrics.horizontalAdvance(heading_->text().left(start)) +
                       headingMetrics.horizontalAdvance(title) / 2;
    const int x = viewport()->mapFrom(heading_->parentWidget(), heading_->mapToParent(QPoint(centre, 0))).x() - scrolled;
    const int right = std::max(x + (widest[k] + 1) / 2, leftFree + widest[k]);
    rights.push_back(right);
    leftFree = right + gap;
  }
  return rights;
}

// The widest entry of each column, over every item that has a word for each column; empty
// where no item has.
const std::vector<int> &CheckList::widestEntries(const QFont &font, size_t columns) const {
  if (widestKnown_ && widestFont_ == font && widestColumns_ == columns) return widest_;
  const QFontMetrics m(font);
  std::vector<int> widest(columns, 0);
  bool any = false;
  for (int row = 0; row < count(); ++row) {
    const auto words = Words(item(row)->text());
    if (words.size() != columns) continue;
    any = true;
    for (size_t k = 0; k < words.size(); ++k) widest[k] = std::max(widest[k], m.horizontalAdvance(words[k].second));
  }
  if (!any) widest.clear();
  widest_ = std::move(widest);
  widestFont_ = font;
  widestColumns_ = columns;
  widestKnown_ = true;
  return widest_;
}

std::vector<QRect> CheckList::columnRects(int row) const {
  QListWidgetItem *it = item(row);
  if (!it) return {};
  const std::vector<int> rights = columnRights(font());
  const auto words = Words(it->text());
  if (rights.empty() || words.size() != rights.size()) return {};
  const QFontMetrics m(font());
  const QRect line = visualItemRect(it);
  std::vector<QRect> rects;
  for (size_t k = 0; k < words.size(); ++k) {
    const int w = m.horizontalAdvance(words[k].second);
    rects.emplace_back(rights[k] - w, line.top(), w, line.height());
  }
  return rects;
}

void CheckList::keyPressEvent(QKeyEvent *e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onEnter) {
    onEnter();
    return;
  }
  QListWidget::keyPressEvent(e);
}

}  // namespace tk
