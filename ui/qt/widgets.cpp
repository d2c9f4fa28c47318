// Drawing and input of the toolkit's own widgets.
#include "ui/qt/widgets.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QHashFunctions>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

#include "ui/qt/accessible.h"
#include "ui/qt/state.h"

namespace tk {
namespace {

// A changed value is told to screen readers, when one listens.
void AnnounceValue(QObject *w, const QVariant &value) {
  if (!QAccessible::isActive()) return;
  QAccessibleValueChangeEvent e(w, value);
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

// A glyph as Qt drew it at one fraction of a pixel onto one background in one pen: the
// pixels it changed, placed from the pixel its position falls in.
struct GlyphTile {
  qreal dx, dy;  // the fractions it was drawn at
  QRgb background, pen;
  QRect box;                 // the pixels it changed, from the pixel its position falls in
  std::vector<QRgb> pixels;  // the box's pixels, row by row; 0 (no alpha) where unchanged
};

namespace {

bool Holds(const std::vector<GlyphPlace> &placed, const GlyphPlace &glyph) {
  return std::find(placed.begin(), placed.end(), glyph) != placed.end();
}

// Where an image showing the glyphs `from` and one showing `to` differ.
QRect Changed(const std::vector<GlyphPlace> &from, const std::vector<GlyphPlace> &to) {
  QRect changed;
  for (const GlyphPlace &g : from)
    if (!Holds(to, g)) changed |= g.where;
  for (const GlyphPlace &g : to)
    if (!Holds(from, g)) changed |= g.where;
  return changed;
}

// Turns an image (RGB32, pixel ratio 1) that shows the glyphs `from` on face, the same
// image without them, into one that shows `to`: a glyph that goes gets face's pixels back,
// one that comes is copied in, the rest stays. No two glyphs of one text share a pixel, so
// no other glyph is touched. Only pixels inside clip are written.
void Repose(QImage &image, const QImage &face, const QRect &clip, const std::vector<GlyphPlace> &from,
            const std::vector<GlyphPlace> &to) {
  const QRect inside = clip & image.rect();
  const qsizetype stride = image.bytesPerLine();
  uchar *bits = image.bits();
  for (const GlyphPlace &g : from) {
    const QRect part = g.where & inside;
    if (part.isEmpty() || Holds(to, g)) continue;
    for (int row = part.top(); row <= part.bottom(); ++row)
      std::memcpy(bits + row * stride + part.left() * 4, face.constScanLine(row) + part.left() * 4,
                  size_t(part.width()) * 4);
  }
  for (const GlyphPlace &g : to) {
    const QRect part = g.where & inside;
    if (part.isEmpty() || Holds(from, g)) continue;
    const int width = g.where.width();
    for (int row = part.top(); row <= part.bottom(); ++row) {
      const QRgb *source = g.tile->pixels.data() + (row - g.where.top()) * width;
      QRgb *target = reinterpret_cast<QRgb *>(bits + row * stride) + g.where.left();
      for (int col = part.left() - g.where.left(); col <= part.right() - g.where.left(); ++col)
        if (source[col]) target[col] = source[col];
    }
  }
}

}  // namespace

// The glyphs of the characters numbers are written with, in one font at one pixel ratio,
// so that a number is drawn from them without laying the text out: a reading's frame
// draws a new number each time. The font's kerning of each pair is kept with them (its
// "11" is narrower). Used only where it draws exactly what drawText draws: probes must
// come out the same.
class FieldGlyphs {
 public:
  FieldGlyphs(const QFont &font, qreal pixelRatio) : font_(font), ratio_(pixelRatio) {
    const QRawFont raw = QRawFont::fromFont(font);
    const QFontMetricsF m(font);
    usable_ = raw.isValid();
    for (int i = 0; usable_ && i < CHARS.size(); ++i) {
      const QList<quint32> index = raw.glyphIndexesForString(QString(CHARS[i]));
      usable_ = index.size() == 1 && index[0] != 0;
      if (usable_) {
        glyph_[i] = index[0];
        advance_[i] = m.horizontalAdvance(CHARS[i]);
      }
    }
    for (int i = 0; usable_ && i < CHARS.size(); ++i)
      for (int j = 0; j < CHARS.size(); ++j)
        kerning_[i][j] = m.horizontalAdvance(QString(CHARS[i]) + CHARS[j]) - advance_[i] - advance_[j];
    run_.setRawFont(raw);
    ascent_ = m.ascent();
    height_ = m.height();
    usable_ = usable_ && DrawsAsLayout();
    composable_ = composable_ && usable_;
  }

  bool fits(const QFont &font, qreal pixelRatio) const { return font == font_ && pixelRatio == ratio_; }

  // Draws the text as drawText(box, alignment | AlignVCenter | TextSingleLine) would;
  // false, drawing nothing, for a text of other characters.
  bool draw(QPainter &p, const QRect &box, Qt::Alignment align, const QString &text) {
    if (!usable_ || text.isEmpty()) return false;
    QPointF origin;
    if (!layOut(box, align, text, &origin)) return false;
    run_.setGlyphIndexes(glyphs_);
    run_.setPositions(positions_);
    p.drawGlyphRun(origin, run_);
    return true;
  }

  // The sum of the characters' own advances, as QFontMetricsF gives them; false for a
  // text of other characters.
  bool sumAdvances(const QString &text, qreal *sum) const {
    if (!usable_) return false;
    qreal total = 0;
    for (QChar c : text) {
      const int k = IndexOf(c);
      if (k < 0) return false;
      total += advance_[k];
    }
    *sum = total;
    return true;
  }

  // Where each glyph of the text goes in an image of the field that holds its background
  // only (RGB32, pixel ratio 1), as Qt drew that glyph once onto that background in that
  // pen, at the same fraction of a pixel: Qt blends a glyph's pixels each on its own, so
  // where no two glyphs touch one pixel the copy is exact (Repose puts them there). False
  // where glyphs touch or the text is of other characters.
  bool place(const QRect &box, Qt::Alignment align, const QString &text, QRgb background, QRgb pen,
             std::vector<GlyphPlace> *placed) {
    placed->clear();
    if (!composable_ || ratio_ != 1) return false;
    if (text.isEmpty()) return true;
    QPointF origin;
    if (!layOut(box, align, text, &origin)) return false;
    int rightmost = INT_MIN;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const QPointF at = origin + positions_[i];
      const qreal x = std::floor(at.x()), y = std::floor(at.y());
      const GlyphTile *tile = tileFor(IndexOf(text[i]), at.x() - x, at.y() - y, background, pen);
      if (!tile) return false;
      if (tile->box.isNull()) continue;  // nothing drawn, as a blank
      const QRect where = tile->box.translated(int(x), int(y));
      if (where.left() <= rightmost) return false;
      rightmost = where.right();
      placed->push_back({tile, where});
    }
    return true;
  }

 private:
  static constexpr QStringView CHARS = u"0123456789.+-E";

  // CHARS.indexOf(c), by a table: a frame looks up every character of its number.
  static int IndexOf(QChar c) {
    static const auto table = [] {
      std::array<int8_t, 128> t;
      t.fill(-1);
      for (int i = 0; i < int(CHARS.size()); ++i) t[CHARS[i].unicode()] = int8_t(i);
      return t;
    }();
    return c.unicode() < table.size() ? table[c.unicode()] : -1;
  }

  bool DrawsAsLayout() {
    const QString probes[] = {QStringLiteral("-1.234567E-10"), QStringLiteral("+9.900000E+37"),
                              QStringLiteral("65535"), QStringLiteral("-1.111111E-11"),
                              QStringLiteral("7.417411E+1"), QStringLiteral("0.8E-+")};
    const QSize size(int(std::ceil(ascent_ * 20)), int(std::ceil(height_ + 4)));
    composable_ = ratio_ == 1;
    int verified = 0;  // probes put together, and alike: a font whose glyphs all touch has none
    for (const QString &probe : probes)
      for (Qt::Alignment align : {Qt::AlignRight, Qt::AlignLeft}) {
        QImage laidOut(size * ratio_, QImage::Format_RGB32), cached(size * ratio_, QImage::Format_RGB32);
        for (QImage *image : {&laidOut, &cached}) {
          image->setDevicePixelRatio(ratio_);
          image->fill(Qt::white);
        }
        const QRect box(1, 1, size.width() - 2, size.height() - 2);
        QPainter a(&laidOut);
        a.setFont(font_);
        a.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, probe);
        a.end();
        QPainter b(&cached);
        draw(b, box, align, probe);
        b.end();
        if (laidOut != cached) return false;
        if (!composable_) continue;
        QImage composed(size, QImage::Format_RGB32);
        composed.fill(Qt::white);
        std::vector<GlyphPlace> placed;
        if (!place(box, align, probe, QColor(Qt::white).rgb(), QColor(Qt::black).rgb(), &placed)) continue;
        Repose(composed, composed, composed.rect(), {}, placed);
        if (composed == laidOut)
          ++verified;
        else
          composable_ = false;
      }
    composable_ = composable_ && verified > 0;
    return true;
  }

  // The glyphs' positions for the text, from the origin drawGlyphRun takes; false for a text
  // of other characters.
  bool layOut(const QRect &box, Qt::Alignment align, const QString &text, QPointF *origin) {
    glyphs_.resize(text.size());
    positions_.resize(text.size());
    qreal x = 0;
    for (int i = 0, previous = -1; i < text.size(); ++i) {
      const int k = IndexOf(text[i]);
      if (k < 0) return false;
      if (previous >= 0) x += kerning_[previous][k];
      glyphs_[i] = glyph_[k];
      positions_[i] = QPointF(x, 0);
      x += advance_[k];
      previous = k;
    }
    const qreal left = align & Qt::AlignRight ? box.x() + box.width() - x : box.x();
    *origin = QPointF(left, box.y() + (box.height() - height_) / 2 + ascent_);
    return true;
  }

  // The glyph of CHARS[k] drawn at the fraction dx, dy of a pixel, made at its first use;
  // nullptr where it reaches the edge of the room it is drawn in.
  const GlyphTile *tileFor(int k, qreal dx, qreal dy, QRgb background, QRgb pen) {
    const TileKey key{k, dx, dy, background, pen};
    if (auto found = made_.find(key); found != made_.end()) return found->second;
    // Drawn from a whole pixel (bx, by) well inside an image of the background, plus the fraction.
    const int margin = int(std::ceil(height_ / 3)) + 2;
    const int bx = margin, by = margin + int(std::ceil(ascent_));
    const QSize room(int(std::ceil(advance_[k])) + 2 * margin, int(std::ceil(height_)) + 2 * margin);
    QImage drawn(room, QImage::Format_RGB32);
    drawn.fill(background);
    QPainter p(&drawn);
    p.setPen(QColor::fromRgba(pen));
    QGlyphRun one;
    one.setRawFont(run_.rawFont());
    one.setGlyphIndexes({glyph_[k]});
    one.setPositions({QPointF(0, 0)});
    p.drawGlyphRun(QPointF(bx + dx, by + dy), one);
    p.end();
    const QRgb plain = drawn.pixel(0, 0);
    int left = room.width(), right = -1, top = room.height(), bottom = -1;
    for (int y = 0; y < room.height(); ++y) {
      const QRgb *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
      for (int x = 0; x < room.width(); ++x)
        if (line[x] != plain) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    }
    const QRect changed = right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    if (!changed.isNull() && (changed.left() == 0 || changed.top() == 0 || changed.right() == room.width() - 1 ||
                              changed.bottom() == room.height() - 1))
      return nullptr;
    GlyphTile t{dx, dy, background, pen, changed.translated(-bx, -by), {}};
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
      const QRgb *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
      for (int x = changed.left(); x <= changed.right(); ++x) t.pixels.push_back(line[x] != plain ? line[x] : 0);
    }
    tiles_[k].push_back(std::move(t));
    made_.emplace(key, &tiles_[k].back());
    return &tiles_[k].back();
  }

  QFont font_;
  qreal ratio_;
  bool usable_ = false;
  bool composable_ = false;  // place() puts texts together exactly as drawText draws them
  std::deque<GlyphTile> tiles_[CHARS.size()];  // by character, made as used at the fractions numbers put it at
  // The tiles by character, fractions, background and pen.
  struct TileKey {
    int k;
    qreal dx, dy;
    QRgb background, pen;
    bool operator==(const TileKey &) const = default;
  };
  struct TileKeyHash {
    size_t operator()(const TileKey &t) const {
      return qHashMulti(0, t.k, t.dx, t.dy, t.background, t.pen);
    }
  };
  std::unordered_map<TileKey, const GlyphTile *, TileKeyHash> made_;
  quint32 glyph_[CHARS.size()] = {};
  qreal advance_[CHARS.size()] = {};
  qreal kerning_[CHARS.size()][CHARS.size()] = {};  // added between a pair of them
  qreal ascent_ = 0, height_ = 0;
  QGlyphRun run_;
  QList<quint32> glyphs_;  // kept between draws, as are their positions
  QList<QPointF> positions_;
};

// The glyphs of every font fields draw numbers in, shared by the fields; they go with the
// application, as the fonts do.
class GlyphFonts : public QObject {
 public:
  using QObject::QObject;
  std::vector<std::unique_ptr<FieldGlyphs>> fonts;
};

namespace {

FieldGlyphs *GlyphsFor(const QFont &font, qreal pixelRatio) {
  if (!state.glyphFonts) state.glyphFonts = new GlyphFonts(QCoreApplication::instance());
  for (const std::unique_ptr<FieldGlyphs> &g : state.glyphFonts->fonts)
    if (g->fits(font, pixelRatio)) return g.get();
  return state.glyphFonts->fonts.emplace_back(std::make_unique<FieldGlyphs>(font, pixelRatio)).get();
}

}  // namespace

Field::Field(QWidget *parent, QColor background, Qt::Alignment align)
    : QFrame(parent), background_(background), align_(align) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAttribute(Qt::WA_OpaquePaintEvent, background_.isValid());
}

void Field::setText(const QString &text) {
  if (text == text_) return;
  text_ = text;
  nextKnown_ = false;
  // A number put together from glyphs repaints only the glyphs that change, worked out
  // once per frame however many texts came meanwhile.
  if (shown_.isNull())
    update();
  else
    awaitFrame();
  TellReaders(this);
}

void Field::awaitFrame() {
  if (awaitsFrame_) return;
  awaitsFrame_ = true;
  MarkAtFrame(this);
}

// Repainted at once rather than later: this runs inside the frame, which draws them.
void Field::markChangedGlyphs() {
  awaitsFrame_ = false;
  nextKnown_ = !shown_.isNull() && placeGlyphs(drawingFont(), &next_);
  nextFrame_ = FramesDrawn();
  if (!nextKnown_) {
    owed_ = QRect();
    repaint();
    return;
  }
  const QRect changed = (Changed(placed_, next_) | owed_) & rect();
  owed_ = QRect();
  if (!changed.isEmpty()) repaint(changed);
}

// Qt paints a window's widgets into its backing store, whose pixels go to the screen; a
// picture of a widget is painted into the picture instead.
bool Field::paintsWindow() const {
  QBackingStore *store = window()->backingStore();
  QPoint offset;
  return store && redirected(&offset) == store->paintDevice();
}

bool Field::placeGlyphs(const QFont &f, std::vector<GlyphPlace> *placed) {
  if (!background_.isValid() || !glyphs_ || !glyphs_->fits(f, devicePixelRatioF())) return false;
  return glyphs_->place(textBox(), align_, text_, background_.rgb(), palette().color(QPalette::WindowText).rgb(),
                        placed);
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
  if (!glyphs_ || !glyphs_->fits(f, devicePixelRatioF()) || !glyphs_->sumAdvances(text_, &sum)) {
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
  if (paintedOnce_ && (!glyphs_ || !glyphs_->fits(f, ratio))) glyphs_ = GlyphsFor(f, ratio);
  paintedOnce_ = true;
  QPainter p(this);
  // A number is put together from its glyphs in a copy of the face that keeps the number
  // shown last: only the glyphs that differ are changed in it, and only the part asked
  // for is copied out. A part of it that changed but was not asked for is owed to the
  // next frame. The frame that marked the change has placed the glyphs already.
  if (!nextKnown_ || nextFrame_ != FramesDrawn()) nextKnown_ = placeGlyphs(f, &next_);
  if (nextKnown_) {
    const bool fresh =
        shown_.size() != face_.size() || shown_.format() != face_.format() || shownFace_ != face_.cacheKey();
    // A picture of the field (grab, render) leaves the kept image as the window shows it.
    if (!paintsWindow()) {
      QImage picture = fresh ? face_.copy() : shown_.copy();
      Repose(picture, face_, contentsRect(), fresh ? std::vector<GlyphPlace>() : placed_, next_);
      p.drawImage(e->rect(), picture, e->rect());
      return;
    }
    nextKnown_ = false;
    if (fresh) {
      shown_ = face_.copy();
      shownFace_ = face_.cacheKey();
      placed_.clear();
    }
    const QRect changed = fresh ? rect() : Changed(placed_, next_) & rect();
    Repose(shown_, face_, contentsRect(), placed_, next_);
    placed_.swap(next_);
    p.drawImage(e->rect(), shown_, e->rect());
    if (!(QRegion(changed) - e->region()).isEmpty()) {
      owed_ |= changed;
      awaitFrame();
    }
    return;
  }
  // Drawn otherwise, the field no longer shows the copy.
  shown_ = QImage();
  placed_.clear();
  if (background_.isValid()) {
    p.drawImage(0, 0, face_);
    p.setClipRect(contentsRect());
  }
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(f);
  if (!glyphs_ || !glyphs_->fits(f, ratio) || !glyphs_->draw(p, textBox(), align_, text_))
    p.drawText(textBox(), int(align_ | Qt::AlignVCenter) | Qt::TextSingleLine, text_);
  p.end();
  if (!background_.isValid()) QFrame::paintEvent(e);
}

Switch::Switch(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

void Switch::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  update();
  AnnounceValue(this, on_);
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
  AnnounceValue(this, on_);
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
