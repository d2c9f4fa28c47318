// The lines of dmm-read, one a reading: CSV or JSON, the UTC time with milliseconds, the
// seconds from the start with microseconds and the value in the C locale, formatted by
// hand into the writer's buffer (the writer formats a million lines a second).
#include <charconv>
#include <cstring>
#include <ctime>

#include "reader/reader.h"

namespace {

int64_t startUtcNs = 0;   // UTC of the run's start
int64_t second = -1;      // the UTC second whose text is in secondText
char secondText[20];      // "YYYY-MM-DDTHH:MM:SS"

char *Digits(char *p, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = char('0' + value % 10);
  return p + width;
}

char *Text(char *p, const char *text) {
  size_t n = std::strlen(text);
  std::memcpy(p, text, n);
  return p + n;
}

// "2026-12-18T20:16:35.123Z": UTC with milliseconds.
char *Time(char *p, int64_t ns) {
  int64_t utc = startUtcNs + ns;
  int64_t s = utc / 1'000'000'000;
  if (s != second) {
    time_t t = time_t(s);
    tm parts{};
    gmtime_r(&t, &parts);
    char *q = secondText;
    q = Digits(q, unsigned(parts.tm_year + 1900), 4);
    *q++ = '-';
    q = Digits(q, unsigned(parts.tm_mon + 1), 2);
    *q++ = '-';
    q = Digits(q, unsigned(parts.tm_mday), 2);
    *q++ = 'T';
    q = Digits(q, unsigned(parts.tm_hour), 2);
    *q++ = ':';
    q = Digits(q, unsigned(parts.tm_min), 2);
    *q++ = ':';
    Digits(q, unsigned(parts.tm_sec), 2);
    second = s;
  }
  std::memcpy(p, secondText, sizeof secondText - 1);
  p += sizeof secondText - 1;
  *p++ = '.';
  p = Digits(p, unsigned(utc / 1'000'000 % 1000), 3);
  *p++ = 'Z';
  return p;
}

// Seconds from the start with microseconds: "12.000652".
char *Elapsed(char *p, int64_t ns) {
  p = std::to_chars(p, p + 20, ns / 1'000'000'000).ptr;
  *p++ = '.';
  return Digits(p, unsigned(ns / 1000 % 1'000'000), 6);
}

// The value in the C locale, the shortest text that reads back as the same number.
char *Value(char *p, double value) { return std::to_chars(p, p + 32, value).ptr; }

char *Csv(char *p, int64_t ns, double value, bool overload) {
  p = Time(p, ns);
  *p++ = ',';
  p = Elapsed(p, ns);
  *p++ = ',';
  p = Value(p, value);
  *p++ = ',';
  p = Text(p, options.function->unit);
  *p++ = ',';
  *p++ = overload ? '1' : '0';
  *p++ = '\n';
  return p;
}

char *Json(char *p, int64_t ns, double value, bool overload) {
  p = Text(p, "{\"time\":\"");
  p = Time(p, ns);
  p = Text(p, "\",\"elapsed\":");
  p = Elapsed(p, ns);
  p = Text(p, ",\"value\":");
  p = Value(p, value);
  p = Text(p, ",\"unit\":\"");
  p = Text(p, options.function->unit);
  return Text(p, overload ? "\",\"overload\":true}\n" : "\",\"overload\":false}\n");
}

}  // namespace

void StartLines(int64_t utcNs) {
  startUtcNs = utcNs;
  second = -1;
}

char *FormatLine(char *p, int64_t ns, double value, bool overload) {
  return options.format == FORMAT_CSV ? Csv(p, ns, value, overload) : Json(p, ns, value, overload);
}
