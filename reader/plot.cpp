// The trend picture of a run, drawn offscreen with Qt: the readings against the time from
// the start, with the unit, and the minimum, maximum and mean as marked lines. Built as
// the module libdmm-read-plot.so; the only file of dmm-read that uses Qt.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "reader/plot.h"

namespace {

constexpr int WIDTH = 1000, HEIGHT = 560;
constexpr int LEFT = 100, RIGHT = 30, TOP = 56, BOTTOM = 64;

// A step of 1, 2, 2.5 or 5 times a power of ten that splits span into about `parts`.
double NiceStep(double span, int parts) {
  double raw = span / parts;
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0})
    if (m * power >= raw) return m * power;
  return 10 * power;
}

QString Number(double v, int digits = 7) { return QString::number(v, 'g', digits); }

void Draw(QImage &image, const PlotData &d) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(image.rect(), Qt::white);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);

  const QRectF area(LEFT, TOP, WIDTH - LEFT - RIGHT, HEIGHT - TOP - BOTTOM);
  double x0 = 0, x1 = std::max(d.seconds[d.count - 1], 1e-3);
  double y0 = *std::min_element(d.values, d.values + d.count);
  double y1 = *std::max_element(d.values, d.values + d.count);
  double pad = (y1 - y0) * 0.08;
  if (pad == 0) pad = std::max(std::fabs(y0) * 1e-6, 1e-12);
  y0 -= pad;
  y1 += pad;
  auto X = [&](double s) { return area.left() + (s - x0) / (x1 - x0) * area.width(); };
  auto Y = [&](double v) { return area.bottom() - (v - y0) / (y1 - y0) * area.height(); };

  // Grid and scales.
  p.setPen(QColor(225, 225, 225));
  const double ys = NiceStep(y1 - y0, 6), xs = NiceStep(x1 - x0, 8);
  for (double v = std::ceil(y0 / ys) * ys; v <= y1; v += ys) {
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(area.left(), Y(v)), QPointF(area.right(), Y(v)));
    p.setPen(Qt::black);
    p.drawText(QRectF(0, Y(v) - 9, LEFT - 8, 18), Qt::AlignRight | Qt::AlignVCenter,
               Number(std::fabs(v) < ys * 1e-9 ? 0 : v, 9));
  }
  for (double s = 0; s <= x1; s += xs) {
    p.setPen(QColor(225, 225, 225));
    p.drawLine(QPointF(X(s), area.top()), QPointF(X(s), area.bottom()));
    p.setPen(Qt::black);
    p.drawText(QRectF(X(s) - 50, area.bottom() + 4, 100, 18), Qt::AlignHCenter | Qt::AlignTop,
               Number(s));
  }
  p.setPen(Qt::black);
  p.drawRect(area);
  p.drawText(QRectF(area.left(), HEIGHT - 28, area.width(), 20), Qt::AlignHCenter,
             QString::fromUtf8("Время от начала, с"));
  p.drawText(QRectF(8, TOP - 22, LEFT, 18), Qt::AlignLeft, QString::fromUtf8(d.unit));
  QFont bold = font;
  bold.setPixelSize(15);
  bold.setBold(true);
  p.setFont(bold);
  QString title = QString::fromUtf8(d.title) + QString::fromUtf8(", показаний: ") +
                  QString::number(d.readings);
  if (d.overloads > 0)
    title += QString::fromUtf8(" (перегрузок, не показаны: ") + QString::number(d.overloads) + ")";
  p.drawText(QRectF(LEFT, 8, area.width(), 22), Qt::AlignLeft, title);
  p.setFont(font);

  // The readings: per pixel column the span from its lowest to its highest point, joined
  // in time order, so any number of points draws in the same time and keeps its spikes.
  QPainterPath path;
  int column = -1;
  double low = 0, high = 0;
  auto flush = [&] {
    if (column < 0) return;
    QPointF a(column + 0.5, Y(low)), b(column + 0.5, Y(high));
    if (path.elementCount() == 0) path.moveTo(a); else path.lineTo(a);
    path.lineTo(b);
  };
  for (size_t i = 0; i < d.count; ++i) {
    int c = int(X(d.seconds[i]));
    if (c != column) {
      flush();
      column = c;
      low = high = d.values[i];
    }
    low = std::min(low, d.values[i]);
    high = std::max(high, d.values[i]);
  }
  flush();
  p.setClipRect(area);
  p.setPen(QPen(QColor(20, 60, 160), 1.2));
  p.drawPath(path);
  if (d.count == 1) p.drawEllipse(QPointF(X(d.seconds[0]), Y(d.values[0])), 3, 3);

  // Minimum, maximum and mean.
  struct Mark {
    const char *name;
    double value;
    QColor color;
  } const marks[] = {{"макс", d.max, QColor(190, 30, 30)},
                     {"среднее", d.mean, QColor(20, 130, 40)},
                     {"мин", d.min, QColor(190, 110, 0)}};
  for (const Mark &m : marks) {
    p.setPen(QPen(m.color, 1, Qt::DashLine));
    p.drawLine(QPointF(area.left(), Y(m.value)), QPointF(area.right(), Y(m.value)));
  }
  // Their values in one row above the area, the last at its right edge.
  p.setClipping(false);
  double right = area.right();
  for (int i = int(sizeof marks / sizeof marks[0]) - 1; i >= 0; --i) {
    const Mark &m = marks[i];
    QString text = QString::fromUtf8(m.name) + " " + Number(m.value) + " " + QString::fromUtf8(d.unit);
    double width = p.fontMetrics().horizontalAdvance(text);
    p.setPen(m.color);
    p.drawText(QRectF(right - width, TOP - 22, width, 18), Qt::AlignRight, text);
    right -= width + 24;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int DmmReadDrawTrend(int fd, const PlotData *data,
                                                                        char *error, size_t errorSize) {
  // Offscreen: no display is needed, nor looked for.
  static char name[] = "dmm-read", platform[] = "-platform", offscreen[] = "offscreen";
  static char *argv[] = {name, platform, offscreen, nullptr};
  int argc = 3;
  // Qt's notes about the session (no XDG_RUNTIME_DIR under cron, say) are not the user's
  // business on a headless run; its errors still reach stderr.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "dmm-read: Qt: %s\n", text.toLocal8Bit().constData());
  });
  QGuiApplication app(argc, argv);
  QImage image(WIDTH, HEIGHT, QImage::Format_RGB32);
  Draw(image, *data);
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle) ||
      !image.save(&file, "PNG") || !file.flush()) {
    std::snprintf(error, errorSize, "%s", file.errorString().toUtf8().constData());
    return -1;
  }
  return 0;
}
