// dmm-read against simulated stations: the list, counts and durations, the lines parsed
// back, overload, faults mid-run, stops by signal, bad arguments and output files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/reader/run_reader.h"
#include "tests/support/scratch_file.h"
#include "tests/support/station_file.h"

namespace {

constexpr int VK9 = 324, HP = 579;

// A multimeter that answers at once with exact readings: 1.5 V, 12.5 mA, 1234.5 Ω, 99.25 Ω.
std::string Dmm(const std::string &more = "", const char *readingTime = "0") {
  return std::string("    device: dmm\n    noise: 0\n    reading_time: ") + readingTime +
         "\n    signal: {volt: 1.5, curr: 0.0125, res: 1234.5, fres: 99.25}\n" + more;
}

void OneDmm(const std::string &more = "", const char *readingTime = "0") {
  UseStation("one", {{"VXI0::24::INSTR", 3, 0, 24, VK9, Dmm(more, readingTime)}});
}

double Number(const std::string &text) {
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << text;
  return v;
}

// One reading as a line gives it back.
struct Line {
  std::string time;
  double elapsed, value;
  std::string unit;
  bool overload;
};

// True when text has the form of the pattern, where '9' stands for any digit.
bool HasForm(const std::string &text, const std::string &pattern) {
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i])
      return false;
  return true;
}

// Seconds with microseconds: digits, a point, six digits.
bool IsElapsed(const std::string &text) {
  size_t point = text.find('.');
  return point != std::string::npos && point > 0 && text.size() == point + 7 &&
         HasForm(text, std::string(point, '9') + ".999999");
}

// Takes the text up to `end` (or the rest) from `at` on.
std::string Take(const std::string &line, size_t *at, const std::string &end) {
  size_t stop = end.empty() ? line.size() : line.find(end, *at);
  if (stop == std::string::npos) stop = line.size();
  std::string piece = line.substr(*at, stop - *at);
  *at = std::min(line.size(), stop + end.size());
  return piece;
}

// Expects `text` at `at` and steps over it.
bool Skip(const std::string &line, size_t *at, const std::string &text) {
  if (line.compare(*at, text.size(), text) != 0) return false;
  *at += text.size();
  return true;
}

// One line of either format, its fields checked; false when it is not a reading line.
bool ParseLine(const std::string &l, bool csv, Line *r) {
  size_t at = 0;
  std::string time, elapsed, value, unit, overload;
  if (csv) {
    time = Take(l, &at, ",");
    elapsed = Take(l, &at, ",");
    value = Take(l, &at, ",");
    unit = Take(l, &at, ",");
    overload = Take(l, &at, "");
    if (overload != "0" && overload != "1") return false;
  } else {
    if (!Skip(l, &at, "{\"time\":\"")) return false;
    time = Take(l, &at, "\",\"elapsed\":");
    elapsed = Take(l, &at, ",\"value\":");
    value = Take(l, &at, ",\"unit\":\"");
    unit = Take(l, &at, "\",\"overload\":");
    overload = Take(l, &at, "}");
    if ((overload != "true" && overload != "false") || at != l.size() || l.back() != '}') return false;
  }
  if (!HasForm(time, "9999-99-99T99:99:99.999Z") || !IsElapsed(elapsed)) return false;
  if (unit != "V" && unit != "A" && unit != "Ohm") return false;
  double v = 0;
  auto parsed = std::from_chars(value.data(), value.data() + value.size(), v);
  if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) return false;
  *r = Line{time, Number(elapsed), v, unit, overload == "1" || overload == "true"};
  return true;
}

// Parses the lines of one run in either format; a line that does not parse fails the test.
std::vector<Line> Parse(const std::string &text, bool csv, bool oneRun = true) {
  std::vector<std::string> lines = Lines(text);
  std::vector<Line> parsed;
  EXPECT_EQ(text.empty() || text.back() == '\n', true) << "the last line is cut";
  if (csv) {
    EXPECT_FALSE(lines.empty());
    if (lines.empty()) return parsed;
    EXPECT_EQ(lines[0], "time,elapsed,value,unit,overload");
    lines.erase(lines.begin());
  }
  double last = -1;
  for (const std::string &l : lines) {
    Line r;
    if (!ParseLine(l, csv, &r)) {
      ADD_FAILURE() << "not a reading line: " << l;
      continue;
    }
    if (oneRun) {
      EXPECT_GE(r.elapsed, last) << "elapsed times never go back";
    }
    last = r.elapsed;
    parsed.push_back(r);
  }
  return parsed;
}

// The count of the summary's first line, "dmm-read: показаний N".
uint64_t SummaryCount(const std::string &err) {
  const std::string mark = "dmm-read: показаний ";
  size_t at = err.find(mark);
  if (at == std::string::npos) return ~0ull;
  uint64_t n = 0;
  const char *first = err.data() + at + mark.size();
  std::from_chars(first, err.data() + err.size(), n);
  return n;
}

// True when the text holds the piece.
bool Has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

// The number after "снято, но не записано: " in the summary, or 0 when nothing was lost.
uint64_t SummaryLost(const std::string &err) {
  const std::string mark = "снято, но не записано: ";
  size_t at = err.find(mark);
  if (at == std::string::npos) return 0;
  uint64_t n = 0;
  std::from_chars(err.data() + at + mark.size(), err.data() + err.size(), n);
  return n;
}

// True when a digit, a comma and a digit follow each other: a decimal comma.
bool HasDecimalComma(const std::string &text) {
  for (size_t i = 1; i + 1 < text.size(); ++i)
    if (text[i] == ',' && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])))
      return true;
  return false;
}

TEST(ReaderList, ListsTheSupportedMultimetersAsTheSelectionListDoes) {
  UseStation("mixed", {
      {"VXI0::0::INSTR", 0, 0, 0, VK9, ""},              // slot 0: never offered
      {"VXI0::24::INSTR", 3, 0, 24, 0xF000 | VK9, Dmm()},  // top bits set
      {"VXI0::64::INSTR", 8, 0, 64, 0x211, ""},          // another model
      {"GPIB-VXI1::16::INSTR", 12, 65535, 16, HP, Dmm()},
      {"VXI0::72::INSTR", 13, 0, 72, VK9, Dmm()},        // slot 13: dropped
  });
  ReaderRun run = RunReader({"--list"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "descriptor\tslot\tmainframe\tla\tmodel\ttitle\n"
            "VXI0::24::INSTR\t3\t0\t24\t324\tМультиметр VK-9\n"
            "GPIB-VXI1::16::INSTR\t12\t65535\t16\t579\tМультиметр HP E1412A\n");
  EXPECT_EQ(run.err, "");
}

TEST(ReaderList, NoSupportedMultimeterIsAFailure) {
  UseStation("other", {{"VXI0::64::INSTR", 8, 0, 64, 0x211, ""}});
  ReaderRun list = RunReader({"--list"});
  EXPECT_EQ(list.code, 1);
  EXPECT_NE(list.err.find("поддерживаемые мультиметры не найдены"), std::string::npos) << list.err;
  ReaderRun read = RunReader({"--count", "1"});
  EXPECT_EQ(read.code, 1);
  EXPECT_EQ(read.out, "");
}

TEST(ReaderChoice, SeveralMultimetersNeedTheResourceNamed) {
  UseStation("two", {{"VXI0::24::INSTR", 3, 0, 24, VK9, Dmm()},
                     {"VXI0::40::INSTR", 5, 0, 40, HP, Dmm()}});
  ReaderRun unnamed = RunReader({"--count", "1"});
  EXPECT_EQ(unnamed.code, 2);
  EXPECT_EQ(unnamed.out, "");
  EXPECT_NE(unnamed.err.find("укажите RESOURCE"), std::string::npos) << unnamed.err;
  EXPECT_NE(unnamed.err.find("VXI0::40::INSTR\t5\t0\t40\t579\tМультиметр HP E1412A"), std::string::npos);

  ReaderRun named = RunReader({"VXI0::40::INSTR", "--count", "2"});
  EXPECT_EQ(named.code, 0) << named.err;
  EXPECT_EQ(Parse(named.out, true).size(), 2u);
}

TEST(ReaderRun, CountGivesThatManyCsvLinesAndTheSummary) {
  OneDmm();
  ReaderRun run = RunReader({"--count", "25"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<Line> lines = Parse(run.out, true);
  ASSERT_EQ(lines.size(), 25u);
  for (const Line &l : lines) {
    EXPECT_EQ(l.value, 1.5);
    EXPECT_EQ(l.unit, "V");
    EXPECT_FALSE(l.overload);
  }
  EXPECT_EQ(SummaryCount(run.err), 25u) << run.err;
  EXPECT_NE(run.err.find("минимум 1.5 В, максимум 1.5 В"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("среднее 1.5 В, СКО 0 В"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" в секунду за "), std::string::npos) << run.err;
}

TEST(ReaderRun, EachFunctionGivesItsValueAndUnitInJsonLines) {
  struct {
    const char *function, *range, *unit;
    double value;
  } const cases[] = {
      {"dcv", "10", "V", 1.5},       {"dci", "auto", "A", 0.0125},
      {"res", "10000", "Ohm", 1234.5}, {"fres", "auto", "Ohm", 99.25},
  };
  OneDmm();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.function);
    ReaderRun run = RunReader({"--function", c.function, "--range", c.range, "--count", "3",
                               "--format", "jsonl", "--autozero", "off", "--autoimp", "on"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<Line> lines = Parse(run.out, false);
    ASSERT_EQ(lines.size(), 3u);
    for (const Line &l : lines) {
      EXPECT_EQ(l.value, c.value);
      EXPECT_EQ(l.unit, c.unit);
    }
  }
}

// What holds however loaded the machine is: the times say when each reading ended, so the
// checks are the bounds that no delay can break, not how close a reading came to its time.
TEST(ReaderRun, DurationAndIntervalPaceTheReadings) {
  OneDmm("", "0.02");
  const double printed = 1e-6;  // the elapsed time is printed to the microsecond
  ReaderRun timed = RunReader({"--duration", "0.3"});
  ASSERT_EQ(timed.code, 0) << timed.err;
  std::vector<Line> lines = Parse(timed.out, true);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 16u);  // 20 ms each: 15 fit in 0.3 s, and one that ends past it
  // Readings follow one another until one ends past the duration, which is the last.
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_LT(lines[i].elapsed, 0.3 + printed) << i;
  EXPECT_GE(lines.back().elapsed, 0.3 - printed);

  ReaderRun paced = RunReader({"--duration", "0.55", "--interval", "0.1"});
  ASSERT_EQ(paced.code, 0) << paced.err;
  lines = Parse(paced.out, true);
  // One reading at most per slot of 0.1 s that starts within the duration (0, 0.1, ... 0.5 s),
  // none before its slot, and each 20 ms long; a reading late past its slot takes the next
  // slot from its own end, so only a long stall of the machine can cost slots.
  EXPECT_LE(lines.size(), 6u);
  EXPECT_GE(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_GE(lines[i].elapsed, 0.1 * i + 0.02 - printed) << i;
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_GE(lines[i].elapsed - lines[i - 1].elapsed, 0.02 - printed) << i;
}

TEST(ReaderRun, OverloadIsFlaggedAndKeptOutOfTheStatistics) {
  OneDmm();
  ReaderRun run = RunReader({"--range", "1", "--function", "res", "--count", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<Line> lines = Parse(run.out, true);
  ASSERT_EQ(lines.size(), 3u);
  for (const Line &l : lines) {
    EXPECT_TRUE(l.overload);
    EXPECT_EQ(l.value, 9.9e37);
  }
  EXPECT_NE(run.err.find("показаний 3, из них перегрузок 3"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("минимум"), std::string::npos) << run.err;
}

TEST(ReaderFaults, AFaultMidRunKeepsTheReadingsBeforeIt) {
  struct {
    const char *fault, *status;
  } const cases[] = {
      {"{command: \"READ?\", kind: reply, reply: empty, from: 4}", "0xBFFC0012"},
      {"{command: \"READ?\", kind: reply, reply: garbled, from: 4}", "0xBFFC0012"},
      {"{command: \"READ?\", kind: error, from: 4}", "0xBFFC0800"},
      {"{command: \"READ?\", kind: stall, from: 4}", "0xBFFF0015"},  // after the 2 s timeout
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fault);
    OneDmm(std::string("    faults:\n      - ") + c.fault + "\n");
    std::string path = scratch::path(std::string("fault-") + std::to_string(&c - cases) + ".csv");
    ReaderRun run = RunReader({"--count", "10", "--output", path});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(Parse(scratch::read_file(path), true).size(), 3u);
    EXPECT_NE(run.err.find("показание 4: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.status), std::string::npos) << run.err;
    EXPECT_EQ(SummaryCount(run.err), 3u) << run.err;
  }
}

TEST(ReaderFaults, AnOutputThatCannotBeWrittenEndsTheRunAsAFailure) {
  OneDmm();
  ReaderHooks full;
  full.stdoutFile = "/dev/full";
  ReaderRun run = RunReader({"--count", "100000"}, full);
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("запись показаний не удалась: "), std::string::npos) << run.err;
  EXPECT_LT(SummaryCount(run.err), 100000u) << "the run stopped at the failure";
  // The summary describes the lines written, none, and counts the readings lost apart.
  EXPECT_EQ(SummaryCount(run.err), 0u) << run.err;
  EXPECT_GT(SummaryLost(run.err), 0u) << run.err;
  EXPECT_FALSE(Has(run.err, "минимум")) << run.err;
}

TEST(ReaderFaults, AnInstrumentThatCannotBeOpenedIsReportedWithTheDriversText) {
  UseStation("stranger", {{"VXI0::24::INSTR", 3, 0, 24, VK9,
                           Dmm("    identity: VXM,XR-1,30072,1.0\n")}});
  std::string path = scratch::path("never.csv");
  ReaderRun run = RunReader({"--count", "5", "--output", path, "--plot", path + ".png"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("открытие VXI0::24::INSTR: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("0xBFFC0011"), std::string::npos) << run.err;
  // Nothing is left behind by a run that never started.
  EXPECT_FALSE(std::filesystem::exists(path));
  for (const auto &f : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_EQ(f.path().filename().string().find("never.csv"), std::string::npos) << f.path();
}

TEST(ReaderStop, ASignalEndsTheRunWithEveryLineAndTheSessionClosed) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    OneDmm("", "0.005");
    std::string path = scratch::path("stopped-" + std::to_string(sig) + ".csv");
    std::string trace = scratch::path("stopped-" + std::to_string(sig) + ".trace");
    ReaderHooks hooks;
    hooks.env = {"DMM_VISA_TRACE=" + trace};
    hooks.signal = sig;
    hooks.signalWhen = [&] { return Lines(scratch::read_file(path)).size() > 20; };
    ReaderRun run = RunReader({"--output", path, "--format", "csv"}, hooks);
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<Line> lines = Parse(scratch::read_file(path), true);
    EXPECT_GT(lines.size(), 20u);
    EXPECT_EQ(SummaryCount(run.err), lines.size()) << run.err;
    // The driver session is closed after the last reading.
    std::vector<std::string> calls = Lines(scratch::read_file(trace));
    ASSERT_FALSE(calls.empty());
    EXPECT_NE(calls.back().find(" viClose "), std::string::npos) << calls.back();
  }
}

TEST(ReaderUsage, BadArgumentsEndWithStatus2AndTouchNothing) {
  OneDmm();
  std::string existing = scratch::path("existing.csv");
  std::ofstream(existing) << "kept\n";
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--count"},
      {"--count", "0"},
      {"--count", "12x"},
      {"--count", "-3"},
      {"--function", "acv"},
      {"--range", "-1"},
      {"--range", "1,5"},  // a decimal comma is no number here, whatever the locale
      {"--range", "nan"},
      {"--duration", "0"},
      {"--interval", "-1"},
      {"--autozero", "yes"},
      {"--format", "xml"},
      {"--count", "5", "--duration", "1"},
      {"--append"},
      {"VXI0::24::INSTR", "extra"},
      {"--list", "VXI0::24::INSTR"},
      {"--output", existing},
      {"--output", "/dev/null", "--append"},
      {"--output", "/nonexistent-folder/x.csv"},
      {"--plot", "/nonexistent-folder/x.png"},
  };
  std::string trace = scratch::path("usage.trace");
  for (const auto &args : cases) {
    std::string shown;
    for (const std::string &a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    ReaderHooks hooks;
    hooks.env = {"DMM_VISA_TRACE=" + trace};
    ReaderRun run = RunReader(args, hooks);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("dmm-read: ", 0), 0u) << run.err;
  }
  EXPECT_EQ(scratch::read_file(existing), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(trace)) << "no VISA call was made";
}

TEST(ReaderOutput, AppendAddsLinesWithoutASecondHeader) {
  OneDmm();
  std::string path = scratch::path("appended.csv");
  ASSERT_EQ(RunReader({"--count", "2", "--output", path}).code, 0);
  ReaderRun again = RunReader({"--count", "3", "--output", path, "--append"});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(Parse(scratch::read_file(path), true, false).size(), 5u);

  // An empty file appended to gets its header.
  std::string empty = scratch::path("empty.csv");
  std::ofstream{empty};
  ASSERT_EQ(RunReader({"--count", "1", "--output", empty, "--append"}).code, 0);
  EXPECT_EQ(Parse(scratch::read_file(empty), true).size(), 1u);
}

TEST(ReaderOutput, ALocaleWithADecimalCommaChangesNoNumber) {
  // ctest's fixture comma_locale makes the locale: a missing one is a failure, not a pass in "C".
  ASSERT_TRUE(std::filesystem::exists(std::string(DMM_READ_LOCPATH) + "/ru_RU.UTF-8/LC_NUMERIC"))
      << "no ru_RU.UTF-8 locale in " << DMM_READ_LOCPATH;
  // Whole numbers in the station file; the noise gives every reading its decimals.
  UseStation("noisy", {{"VXI0::24::INSTR", 3, 0, 24, VK9,
                        "    device: dmm\n    reading_time: 0\n    signal: {volt: 2}\n"}});
  ReaderHooks hooks;
  hooks.env = {std::string("LOCPATH=") + DMM_READ_LOCPATH, "LC_ALL=ru_RU.UTF-8"};
  for (const char *format : {"csv", "jsonl"}) {
    SCOPED_TRACE(format);
    ReaderRun run = RunReader({"--count", "3", "--format", format, "--interval", "0.001"}, hooks);
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<Line> lines = Parse(run.out, std::string(format) == "csv");
    ASSERT_EQ(lines.size(), 3u);
    for (const Line &l : lines) EXPECT_NEAR(l.value, 2, 1e-4);
    // The text summary of CSV lines, the JSON summary of JSON lines.
    const std::string mark = std::string(format) == "csv" ? "минимум " : "\"min\": ";
    size_t minimum = run.err.find(mark);
    ASSERT_NE(minimum, std::string::npos) << run.err;
    EXPECT_EQ(run.err[minimum + mark.size() + 1], '.') << run.err;
    EXPECT_FALSE(HasDecimalComma(run.err)) << run.err;
  }
}

TEST(ReaderPlot, DrawsTheTrendPictureOffscreen) {
  OneDmm();
  std::string picture = scratch::path("trend.png");
  ReaderHooks hooks;
  hooks.env = {"QT_QPA_PLATFORM=xcb", "DISPLAY="};  // the module must not need a display
  ReaderRun run = RunReader({"--count", "50", "--plot", picture}, hooks);
  ASSERT_EQ(run.code, 0) << run.err;
  std::string png = scratch::read_file(picture);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 1000u);
  EXPECT_EQ(be32(20), 560u);
  struct stat st {};
  ASSERT_EQ(stat(picture.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u) << "a picture for others to see, not a private temporary";
}

TEST(ReaderProgress, ALineOnATerminalNothingOtherwise) {
  OneDmm("", "0.002");
  ReaderHooks terminal;
  terminal.terminal = true;
  ReaderRun shown = RunReader({"--duration", "0.8"}, terminal);
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.err.find("\r\033[Kпоказаний: "), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find(", осталось "), std::string::npos) << shown.err;

  ReaderRun piped = RunReader({"--duration", "0.8"});
  ASSERT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
}

}  // namespace

namespace {

// A multimeter as fast as the simulator goes, for outputs that fill.
void FastDmm() { OneDmm(); }

TEST(ReaderStop, EverySignalThatEndsARunEndsItOnAnOutputThatTakesNothing) {
  // stdout is a pipe nobody reads until dmm-read has ended: it fills, and the writer waits.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(sig);
    FastDmm();
    std::string trace = scratch::path("blocked-" + std::to_string(sig) + ".trace");
    ReaderHooks hooks;
    hooks.env = {"DMM_VISA_TRACE=" + trace};
    hooks.stdoutUnread = true;
    hooks.signal = sig;
    const auto start = std::chrono::steady_clock::now();
    hooks.signalWhen = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500); };
    ReaderRun run = RunReader({}, hooks);  // RunReader fails the test when it does not end
    EXPECT_EQ(run.code, 0) << run.err;
    // What reached the pipe is whole lines, and the summary counts exactly those.
    std::vector<Line> lines = Parse(run.out, true);
    EXPECT_EQ(SummaryCount(run.err), lines.size()) << run.err;
    EXPECT_GT(SummaryLost(run.err), 0u) << run.err;
    std::vector<std::string> calls = Lines(scratch::read_file(trace));
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(Has(calls.back(), " viClose ")) << calls.back();
  }
}

TEST(ReaderStop, ASignalBeforeTheRunLeavesNoFile) {
  // A large station, whose discovery takes the time in which the signal comes.
  std::vector<StationResource> station = {{"VXI0::24::INSTR", 3, 0, 24, VK9, Dmm()}};
  for (int la = 100; la < 4000; ++la)
    station.push_back({"VXI0::" + std::to_string(la) + "::INSTR", 7, 0, la, 0x211, ""});
  UseStation("large", station);
  for (int i = 0; i < 5; ++i) {
    std::string path = scratch::path("early-" + std::to_string(i) + ".csv");
    ReaderHooks hooks;
    hooks.signal = SIGTERM;
    // As soon as the file is there: the run is being prepared, or has just begun.
    hooks.signalWhen = [&] { return std::filesystem::exists(path); };
    ReaderRun run = RunReader({"--output", path, "--count", "1000000"}, hooks);
    EXPECT_EQ(run.code, 0) << run.err;
    // No empty file is left for the next run to refuse as existing.
    if (std::filesystem::exists(path)) {
      EXPECT_GT(Parse(scratch::read_file(path), true).size(), 0u) << i;
    }
  }
}

TEST(ReaderOutput, AConsumerThatGoesAwayEndsTheRunQuietly) {
  FastDmm();
  std::string trace = scratch::path("head.trace");
  ReaderHooks hooks;
  hooks.env = {"DMM_VISA_TRACE=" + trace};
  hooks.closeStdoutAfter = 3;  // dmm-read ... | head -3
  ReaderRun run = RunReader({"--summary", "json"}, hooks);
  EXPECT_EQ(run.code, 0) << run.err;
  std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 1u) << "the summary alone: " << run.err;
  EXPECT_EQ(err[0].rfind("{\"readings\": ", 0), 0u) << run.err;
  std::vector<std::string> calls = Lines(scratch::read_file(trace));
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(Has(calls.back(), " viClose ")) << calls.back();
}

TEST(ReaderOutput, AFullDiskKeepsWholeLinesAndTheSummaryCountsThem) {
  FastDmm();
  std::string path = scratch::path("full.csv");
  ReaderHooks hooks;
  hooks.fileSizeLimit = 10'007;  // the file can take no more: writes end in a cut line
  ReaderRun run = RunReader({"--count", "100000", "--output", path}, hooks);
  EXPECT_EQ(run.code, 1);
  EXPECT_TRUE(Has(run.err, "запись показаний не удалась: ")) << run.err;
  std::vector<Line> lines = Parse(scratch::read_file(path), true);
  EXPECT_GT(lines.size(), 0u);
  EXPECT_EQ(SummaryCount(run.err), lines.size()) << run.err;
  EXPECT_GT(SummaryLost(run.err), 0u) << run.err;
}

TEST(ReaderOutput, StdoutClosedNeverTakesTheOutputsDescriptor) {
  OneDmm();
  // The trace goes where descriptor 1 leads; the lines' file must not be there.
  std::string path = scratch::path("closed.csv");
  ReaderHooks hooks;
  hooks.stdoutClosed = true;
  hooks.env = {"DMM_VISA_TRACE=/dev/stdout"};
  ReaderRun run = RunReader({"--count", "5", "--output", path}, hooks);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Parse(scratch::read_file(path), true).size(), 5u);

  ReaderHooks bare;
  bare.stdoutClosed = true;
  ReaderRun refused = RunReader({"--count", "5"}, bare);
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(Has(refused.err, "stdout закрыт")) << refused.err;
}

TEST(ReaderProgress, NeverSharesALineWithData) {
  OneDmm("", "0.002");
  ReaderHooks both;
  both.terminal = true;
  both.stdoutOnTerminal = true;
  ReaderRun run = RunReader({"--count", "300"}, both);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(Has(run.err, "показаний: ")) << "no progress where the lines go";
  // A terminal ends its lines with \r\n.
  size_t readingLines = 0;
  for (const std::string &l : Lines(run.err)) readingLines += l.rfind("20", 0) == 0 && l.back() == '\r';
  EXPECT_EQ(readingLines, 300u);

  // A failure after progress was shown starts a line of its own.
  OneDmm("    faults:\n      - {command: \"READ?\", kind: error, from: 300}\n", "0.002");
  ReaderHooks terminal;
  terminal.terminal = true;
  ReaderRun failed = RunReader({"--output", scratch::path("progress.csv")}, terminal);
  EXPECT_EQ(failed.code, 1);
  ASSERT_TRUE(Has(failed.err, "показаний: ")) << failed.err;
  size_t message = failed.err.find("dmm-read: показание 300");
  ASSERT_NE(message, std::string::npos) << failed.err;
  EXPECT_TRUE(failed.err.compare(message - 4, 4, "\r\033[K") == 0 || failed.err[message - 1] == '\n') << failed.err;

  ReaderRun quiet = RunReader({"--count", "200", "--quiet", "--output", scratch::path("quiet.csv")}, terminal);
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

TEST(ReaderUsage, EachRefusalSaysWhatIsWrong) {
  OneDmm();
  std::string folder = scratch::path("a-folder");
  std::filesystem::create_directory(folder);
  std::string dangling = scratch::path("dangling.csv");
  std::filesystem::create_symlink(scratch::path("nowhere/x.csv"), dangling);
  std::string csv = scratch::path("kept.csv");
  std::ofstream(csv) << "time,elapsed,value,unit,overload\n";
  std::string jsonl = scratch::path("kept.jsonl");
  std::ofstream(jsonl) << "{\"time\":\"2026-12-18T20:16:35.124Z\"}\n";
  std::string same = scratch::path("same.csv");
  struct {
    std::vector<std::string> args;
    const char *says;
    std::vector<std::string> env = {};
  } const cases[] = {
      {{"--output", folder}, "не обычный файл"},
      {{"--output", folder, "--append"}, "не обычный файл"},
      {{"--output", "/dev/null"}, "не обычный файл"},
      {{"--output", dangling}, "символьная ссылка"},
      {{"--output", dangling, "--append"}, "символьная ссылка"},
      {{"--output", csv}, "уже есть; новые показания дописывает --append"},
      {{"--output", csv, "--append", "--format", "jsonl"}, "не в формате jsonl"},
      {{"--output", jsonl, "--append"}, "не в формате csv"},
      {{"--append=x", "--output", csv}, "--append задаётся без значения"},
      {{"--list=x"}, "--list задаётся без значения"},
      {{"-qx"}, "-q задаётся без значения"},
      {{"--count", "3", "-n", "4"}, "--count задан дважды"},
      {{"--function", "dcv", "--function", "dci"}, "--function задан дважды"},
      {{"--duration", "1e-10"}, "неверное значение --duration"},
      {{"--interval", "1e-10"}, "неверное значение --interval"},
      {{"--rate", "0"}, "неверное значение --rate"},
      {{"--rate", "10", "--interval", "1"}, "--interval и --rate вместе не задаются"},
      {{"--timeout", "0"}, "неверное значение --timeout"},
      {{"--timeout", "1.5"}, "неверное значение --timeout"},
      {{"--summary", "xml"}, "неверное значение --summary"},
      {{"--count"}, "у --count нет значения"},
      {{"--cou", "3"}, "неизвестный параметр --cou"},
      {{"--output", same}, "DMM_VISA_TRACE", {"DMM_VISA_TRACE=" + same}},
  };
  for (const auto &c : cases) {
    std::string shown;
    for (const std::string &a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    ReaderHooks hooks;
    hooks.env = c.env;
    ReaderRun run = RunReader(c.args, hooks);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(Has(run.err, c.says)) << run.err;
  }
  EXPECT_EQ(scratch::read_file(csv), "time,elapsed,value,unit,overload\n");
  EXPECT_FALSE(std::filesystem::exists(same)) << "a refused file this run made is removed";
}

TEST(ReaderFaults, ASettingTheInstrumentRefusesEndsTheStart) {
  struct {
    const char *command, *says;
  } const cases[] = {
      {"CONF:VOLT", "выбор функции: "},
      {"VOLT:DC:RANG:AUTO", "выбор предела: "},
      {"INP:IMP:AUTO", "режим АВИ: "},
      {"CAL:ZERO:AUTO", "режим АПН: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    OneDmm(std::string("    faults:\n      - {command: \"") + c.command + "\", kind: error, from: 1}\n");
    std::string path = scratch::path(std::string("refused-") + std::to_string(&c - cases) + ".csv");
    ReaderRun run = RunReader({"--count", "5", "--output", path});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, c.says)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(ReaderOptions, ShortNamesRateAndTimeoutAct) {
  OneDmm("", "0.02");
  std::string path = scratch::path("short.csv");
  ReaderRun run = RunReader({"-n", "4", "-o", path, "-q", "--rate", "25"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<Line> lines = Parse(scratch::read_file(path), true);
  ASSERT_EQ(lines.size(), 4u);
  // A reading starts no earlier than its slot of 1/25 s and takes 20 ms.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_GE(lines[i].elapsed, 0.04 * i + 0.02 - 1e-6) << i;

  // A reading of 0.3 s within a timeout of 0.1 s never comes.
  OneDmm("", "0.3");
  ReaderRun late = RunReader({"-n", "1", "--timeout", "100"});
  EXPECT_EQ(late.code, 1);
  EXPECT_TRUE(Has(late.err, "0xBFFF0015")) << late.err;
  EXPECT_EQ(RunReader({"-n", "1", "--timeout", "1000"}).code, 0);

  ReaderRun listed = RunReader({"-l"});
  EXPECT_EQ(listed.code, 0);
  EXPECT_TRUE(Has(listed.out, "VXI0::24::INSTR\t3\t0\t24\t324")) << listed.out;
}

TEST(ReaderOptions, HelpAndTheManualNameTheSameOptions) {
  ReaderRun help = RunReader({"-h"});
  ASSERT_EQ(help.code, 0);
  std::ifstream in(DMM_READ_MANUAL);
  std::string manual((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(manual.empty());
  for (size_t at = manual.find("\\-"); at != std::string::npos; at = manual.find("\\-", at)) manual.erase(at, 1);
  // Every option of --help is documented, and every documented option is in --help.
  auto names = [](const std::string &text, const std::string &dashes) {
    std::vector<std::string> found;
    for (size_t at = text.find(dashes); at != std::string::npos; at = text.find(dashes, at + 1)) {
      size_t end = at + dashes.size();
      while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
      if (end > at + dashes.size()) found.push_back(text.substr(at + dashes.size(), end - at - dashes.size()));
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
  };
  EXPECT_EQ(names(help.out, "--"), names(manual, "--"));

  ReaderRun version = RunReader({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("dmm-read 1.", 0), 0u) << version.out;
  EXPECT_TRUE(Has(version.out, "\nдрайвер мультиметра ")) << version.out;
}

// The summary's keys, in their order, with what each value may be.
bool HasSummaryShape(const std::string &line) {
  const char *keys[] = {"readings", "overloads", "lost", "seconds", "rate", "unit", "min", "max", "mean", "stddev"};
  size_t at = 0;
  if (line.empty() || line[0] != '{' || line.back() != '}') return false;
  for (const char *k : keys) {
    at = line.find(std::string("\"") + k + "\": ", at);
    if (at == std::string::npos) return false;
  }
  return true;
}

TEST(ReaderSummary, JsonSummaryAndErrorsHaveTheirFixedShape) {
  OneDmm();
  ReaderRun run = RunReader({"--count", "4", "--summary", "json"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 1u) << run.err;
  EXPECT_TRUE(HasSummaryShape(err[0])) << err[0];
  EXPECT_TRUE(Has(err[0], "{\"readings\": 4, \"overloads\": 0, \"lost\": 0, ")) << err[0];
  EXPECT_TRUE(Has(err[0], "\"unit\": \"V\", \"min\": 1.5, \"max\": 1.5, \"mean\": 1.5, \"stddev\": 0}")) << err[0];

  // JSON lines bring the JSON summary; overloads alone leave the statistics null.
  ReaderRun overloads = RunReader({"--count", "2", "--format", "jsonl", "--function", "res", "--range", "1"});
  ASSERT_EQ(overloads.code, 0) << overloads.err;
  EXPECT_TRUE(Has(overloads.err, "\"min\": null, \"max\": null, \"mean\": null, \"stddev\": null}")) << overloads.err;

  struct {
    std::vector<std::string> args;
    const char *status;
  } const errors[] = {
      {{"--summary", "json", "--bogus"}, "null"},
      {{"--format", "jsonl", "VXI0::99::INSTR"}, "\"0xBFFF0011\""},
  };
  for (const auto &e : errors) {
    SCOPED_TRACE(e.status);
    ReaderRun failed = RunReader(e.args);
    EXPECT_NE(failed.code, 0);
    std::vector<std::string> lines = Lines(failed.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("{\"error\": \"", 0), 0u) << failed.err;
    EXPECT_TRUE(Has(lines[0], std::string(", \"status\": ") + e.status + "}")) << failed.err;
  }
}

}  // namespace
