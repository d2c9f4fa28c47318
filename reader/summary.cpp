// The statistics of a run and its summary on stderr: count, minimum, maximum, mean,
// standard deviation and readings per second, numbers in the C locale.
#include <cmath>
#include <string>

#include "reader/reader.h"

RunStats stats;

void CountReading(int64_t ns, double value, int32_t overload) {
  ++stats.count;
  stats.lastNs = ns;
  if (overload) {
    ++stats.overloads;
    return;
  }
  uint64_t n = stats.count - stats.overloads;
  if (n == 1) {
    stats.min = stats.max = stats.mean = value;
    stats.m2 = 0;
    return;
  }
  if (value < stats.min) stats.min = value;
  if (value > stats.max) stats.max = value;
  double delta = value - stats.mean;
  stats.mean += delta / double(n);
  stats.m2 += delta * (value - stats.mean);
}

void PrintSummary(void) {
  const char *unit = options.function->unitRu;
  std::string text = "dmm-read: показаний " + std::to_string(stats.count);
  if (stats.overloads > 0) text += ", из них перегрузок " + std::to_string(stats.overloads);
  double seconds = double(stats.lastNs) / 1e9;
  if (stats.count > 0 && seconds > 0)
    text += ", " + RateText(double(stats.count) / seconds) + " в секунду за " +
            FixedNumberText(seconds, 3) + " с";
  text += "\n";
  uint64_t n = stats.count - stats.overloads;
  if (n > 0) {
    double deviation = n > 1 ? std::sqrt(stats.m2 / double(n - 1)) : 0;
    text += "  минимум " + NumberText(stats.min) + " " + unit + ", максимум " +
            NumberText(stats.max) + " " + unit + "\n  среднее " +
            ShortNumberText(stats.mean, 10) + " " + unit + ", СКО " +
            ShortNumberText(deviation, 4) + " " + unit + "\n";
  }
  Say(text);
}
