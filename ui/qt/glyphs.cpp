// The glyph engine: the glyph tiles of every font the fields draw numbers in, checked
// against Qt's text drawing, and each field's kept image put together from them.
#include "ui/qt/glyphs.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QHashFunctions>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QWidget>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

#include "ui/qt/frames.h"
#include "ui/qt/state.h"

namespace tk {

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

void GlyphImage::useFont(const QFont &font, qreal ratio) {
  if (paintedOnce_ && (!glyphs_ || !glyphs_->fits(font, ratio))) glyphs_ = GlyphsFor(font, ratio);
  paintedOnce_ = true;
}

bool GlyphImage::sumAdvances(const QFont &font, qreal ratio, const QString &text, qreal *sum) const {
  return glyphs_ && glyphs_->fits(font, ratio) && glyphs_->sumAdvances(text, sum);
}

bool GlyphImage::draw(QPainter &p, const GlyphText &t) const {
  return glyphs_ && glyphs_->fits(t.font, t.ratio) && glyphs_->draw(p, t.box, t.align, t.text);
}

// A number put together from glyphs repaints only the glyphs that change, worked out once
// per frame however many texts came meanwhile.
bool GlyphImage::textChanged() {
  nextKnown_ = false;
  if (shown_.isNull()) return false;
  awaitFrame();
  return true;
}

void GlyphImage::awaitFrame() {
  if (awaitsFrame_) return;
  awaitsFrame_ = true;
  MarkAtFrame(field_, [this] { markChanged(); });
}

// Repainted at once rather than later: this runs inside the frame, which draws them.
void GlyphImage::markChanged() {
  awaitsFrame_ = false;
  nextKnown_ = !shown_.isNull() && place(look_(), &next_);
  nextFrame_ = FramesDrawn();
  if (!nextKnown_) {
    owed_ = QRect();
    field_->repaint();
    return;
  }
  const QRect changed = (Changed(placed_, next_) | owed_) & field_->rect();
  owed_ = QRect();
  if (!changed.isEmpty()) field_->repaint(changed);
}

bool GlyphImage::place(const GlyphText &t, std::vector<GlyphPlace> *placed) {
  if (!t.background.isValid() || !glyphs_ || !glyphs_->fits(t.font, t.ratio)) return false;
  return glyphs_->place(t.box, t.align, t.text, t.background.rgb(), t.pen, placed);
}

// A number is put together from its glyphs in a copy of the face that keeps the number
// shown last: only the glyphs that differ are changed in it, and only the part asked for
// is copied out. A part of it that changed but was not asked for is owed to the next
// frame. The frame that marked the change has placed the glyphs already.
bool GlyphImage::paint(QPainter &p, const QPaintEvent &e, const QImage &face, const GlyphText &t, bool toWindow) {
  if (!nextKnown_ || nextFrame_ != FramesDrawn()) nextKnown_ = place(t, &next_);
  if (!nextKnown_) {
    // Drawn otherwise, the field no longer shows the copy.
    shown_ = QImage();
    placed_.clear();
    return false;
  }
  const bool fresh =
      shown_.size() != face.size() || shown_.format() != face.format() || shownFace_ != face.cacheKey();
  if (!toWindow) {
    QImage picture = fresh ? face.copy() : shown_.copy();
    Repose(picture, face, t.contents, fresh ? std::vector<GlyphPlace>() : placed_, next_);
    p.drawImage(e.rect(), picture, e.rect());
    return true;
  }
  nextKnown_ = false;
  if (fresh) {
    shown_ = face.copy();
    shownFace_ = face.cacheKey();
    placed_.clear();
  }
  const QRect changed = fresh ? t.rect : Changed(placed_, next_) & t.rect;
  Repose(shown_, face, t.contents, placed_, next_);
  placed_.swap(next_);
  p.drawImage(e.rect(), shown_, e.rect());
  if (!(QRegion(changed) - e.region()).isEmpty()) {
    owed_ |= changed;
    awaitFrame();
  }
  return true;
}

}  // namespace tk
