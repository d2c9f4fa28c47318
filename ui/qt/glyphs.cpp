// The glyph tiles' placing and the glyphs of every font the fields draw numbers in.
#include "ui/qt/glyphs.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <memory>

#include "ui/qt/state.h"

namespace tk {
namespace {

bool Holds(const std::vector<GlyphPlace> &placed, const GlyphPlace &glyph) {
  return std::find(placed.begin(), placed.end(), glyph) != placed.end();
}

}  // namespace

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

// The glyphs of every font fields draw numbers in, shared by the fields; they go with the
// application, as the fonts do.
class GlyphFonts : public QObject {
 public:
  using QObject::QObject;
  std::vector<std::unique_ptr<FieldGlyphs>> fonts;
};

FieldGlyphs *GlyphsFor(const QFont &font, qreal pixelRatio) {
  if (!state.glyphFonts) state.glyphFonts = new GlyphFonts(QCoreApplication::instance());
  for (const std::unique_ptr<FieldGlyphs> &g : state.glyphFonts->fonts)
    if (g->fits(font, pixelRatio)) return g.get();
  return state.glyphFonts->fonts.emplace_back(std::make_unique<FieldGlyphs>(font, pixelRatio)).get();
}

}  // namespace tk
