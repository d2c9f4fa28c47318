// The package's icon drawn in code, from the shapes of data/dmm-panel.svg (64 x 64 units).
#include "ui/qt/icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tk {
namespace {

struct Box {
  QRectF rect;
  qreal radius;
  QRgb fill;
};
constexpr Box kBoxes[] = {
    {{10, 2, 44, 60}, 6, 0x2f4f6f},   // the case
    {{14, 6, 36, 52}, 4, 0xe8b830},   // the front
    {{17, 10, 30, 14}, 2, 0xc8d8c0},  // the display
};

struct Disc {
  QPointF centre;
  qreal radius;
  QRgb fill;
};
constexpr Disc kDiscs[] = {
    {{32, 38}, 9, 0x3a3a3a}, {{32, 38}, 6, 0x555555},  // the function dial
    {{23, 53}, 2.5, 0x111111}, {{41, 53}, 2.5, 0xcc0000},  // the input jacks
};

// The reading on the display, as strokes from point to point.
QPainterPath Reading() {
  QPainterPath path;
  const auto stroke = [&path](std::initializer_list<QPointF> points) {
    path.moveTo(*points.begin());
    for (const QPointF &p : points) path.lineTo(p);
  };
  stroke({{20, 20}, {23, 20}});
  stroke({{24, 14}, {24, 20}});
  stroke({{27, 14}, {30, 14}, {30, 17}, {27, 17}, {27, 20}, {30, 20}});
  stroke({{33, 14}, {36, 14}, {36, 20}});
  stroke({{33, 17}, {36, 17}});
  stroke({{39, 14}, {42, 14}, {42, 20}, {39, 20}, {39, 14}});
  return path;
}

QPixmap Drawn(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  p.setPen(Qt::NoPen);
  for (const Box &b : kBoxes) {
    p.setBrush(QColor(b.fill));
    p.drawRoundedRect(b.rect, b.radius, b.radius);
  }
  const QColor ink(0x1a, 0x2a, 0x1a);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, 1));
  p.drawRoundedRect(kBoxes[2].rect, kBoxes[2].radius, kBoxes[2].radius);
  p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(Reading());
  p.setPen(Qt::NoPen);
  for (const Disc &d : kDiscs) {
    p.setBrush(QColor(d.fill));
    p.drawEllipse(d.centre, d.radius, d.radius);
  }
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(32, 38), QPointF(37, 33));  // the dial's pointer
  return pixmap;
}

}  // namespace

QIcon PackageIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(Drawn(size));
  return icon;
}

}  // namespace tk
