// The glyph engine of the value fields: a number is drawn from glyph tiles that Qt drew
// once, used only where they draw what Qt's own text drawing does, into an image the field
// keeps, so that a frame changes and copies out only the glyphs that differ. Internal to
// the toolkit.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPaintEvent;
class QPainter;
class QWidget;

namespace tk {

class FieldGlyphs;
struct GlyphTile;

// One glyph of a text put together from its tiles: which tile, and the pixels it covers.
struct GlyphPlace {
  const GlyphTile *tile;
  QRect where;
  bool operator==(const GlyphPlace &) const = default;
};

// A field's text as the field draws it now.
struct GlyphText {
  QString text;
  QFont font;      // the font it is drawn in
  qreal ratio;     // the field's device pixel ratio
  QRect rect;      // the field
  QRect contents;  // inside its frame: the only pixels the text may change
  QRect box;       // where the text goes
  Qt::Alignment align;
  QColor background;  // invalid: the field is not opaque, and its text is not put together
  QRgb pen;
};

// A field's text put together from glyph tiles in an image the field keeps: the glyphs in
// it, and what of it a paint changed but did not copy out, which the next frame repaints.
class GlyphImage {
 public:
  // look gives the field's text as drawn now; it is asked at a frame.
  GlyphImage(QWidget *field, std::function<GlyphText()> look) : field_(field), look_(std::move(look)) {}

  // The glyphs of the font the field paints in now; a field that never changes needs none,
  // so they are picked from its second paint on.
  void useFont(const QFont &font, qreal ratio);
  // The sum of the text's characters' own advances, without laying it out; false: not known.
  bool sumAdvances(const QFont &font, qreal ratio, const QString &text, qreal *sum) const;
  // Draws the text as drawText(box, align | AlignVCenter | TextSingleLine) would, from the
  // font's glyphs; false, drawing nothing, where it cannot.
  bool draw(QPainter &p, const GlyphText &t) const;

  // After the field's text changed: true where the field shows the kept image, whose
  // changed glyphs the next frame repaints; false: the field must be updated as a whole.
  bool textChanged();
  // Paints what e asks for from the kept image, after changing in it only the glyphs that
  // differ from the text's; face is the field without its text (RGB32). A picture of the
  // field (grab, render) leaves the kept image as the window shows it. False, painting
  // nothing: the text is not put together from glyphs, and the field draws it itself.
  bool paint(QPainter &p, const QPaintEvent &e, const QImage &face, const GlyphText &t, bool toWindow);

 private:
  void awaitFrame();  // has the next frame mark what changed
  void markChanged();
  // Where t's glyphs go on the face; false where it is not put together from glyphs.
  bool place(const GlyphText &t, std::vector<GlyphPlace> *placed);

  QWidget *field_;
  std::function<GlyphText()> look_;
  FieldGlyphs *glyphs_ = nullptr;   // the number glyphs of the font last drawn in
  bool paintedOnce_ = false;
  QImage shown_;                    // the face with the text, as last put together
  qint64 shownFace_ = 0;            // the face it was put together on
  std::vector<GlyphPlace> placed_;  // the glyphs in shown_
  std::vector<GlyphPlace> next_;    // the text's glyphs as the frame nextFrame_ placed them
  bool nextKnown_ = false;
  int64_t nextFrame_ = 0;
  QRect owed_;                      // the part of shown_ not yet on the screen
  bool awaitsFrame_ = false;        // the next frame is to mark what changed
};

}  // namespace tk
