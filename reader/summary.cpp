// The statistics of the lines a run wrote and its summary on stderr, as text or as one JSON
// object: count, the readings lost, minimum, maximum, mean, standard deviation and readings
// per second, numbers in the C locale.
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

namespace {

double Deviation(uint64_t n) { return n > 1 ? std::sqrt(stats.m2 / double(n - 1)) : 0; }

std::string TextSummary() {
  const char *unit = options.function->unitRu;
  std::string text = "dmm-read: показаний " + std::to_string(stats.count);
  if (stats.overloads > 0) text += ", из них перегрузок " + std::to_string(stats.overloads);
  double seconds = double(stats.lastNs) / 1e9;
  if (stats.count > 0 && seconds > 0)
    text += ", " + RateText(double(stats.count) / seconds) + " в секунду за " +
            FixedNumberText(seconds, 3) + " с";
  text += "\n";
  if (stats.lost > 0) text += "  снято, но не записано: " + std::to_string(stats.lost) + "\n";
  uint64_t n = stats.count - stats.overloads;
  if (n > 0) {
    text += "  минимум " + NumberText(stats.min) + " " + unit + ", максимум " +
            NumberText(stats.max) + " " + unit + "\n  среднее " +
            ShortNumberText(stats.mean, 10) + " " + unit + ", СКО " +
            ShortNumberText(Deviation(n), 4) + " " + unit + "\n";
  }
  return text;
}

// One object, every key always there: null where a number has nothing to describe.
std::string JsonSummary() {
  uint64_t n = stats.count - stats.overloads;
  double seconds = double(stats.lastNs) / 1e9;
  auto number = [&](double v, bool known) { return known ? NumberText(v) : std::string("null"); };
  return "{\"readings\": " + std::to_string(stats.count) +
         ", \"overloads\": " + std::to_string(stats.overloads) +
         ", \"lost\": " + std::to_string(stats.lost) +
         ", \"seconds\": " + NumberText(seconds) +
         ", \"rate\": " + number(seconds > 0 ? double(stats.count) / seconds : 0, stats.count > 0 && seconds > 0) +
         ", \"unit\": " + JsonString(options.function->unit) +
         ", \"min\": " + number(stats.min, n > 0) + ", \"max\": " + number(stats.max, n > 0) +
         ", \"mean\": " + number(stats.mean, n > 0) + ", \"stddev\": " + number(Deviation(n), n > 0) +
         "}\n";
}

}  // namespace

void PrintSummary(void) { Say(options.summary == SUMMARY_JSON ? JsonSummary() : TextSummary()); }
