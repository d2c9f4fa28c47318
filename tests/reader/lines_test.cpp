// The lines and the summary dmm-read writes, exactly, under a locale whose decimal
// separator is a comma: every number is in the C locale whatever the process locale.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "reader/reader.h"
#include "tests/support/comma_locale.h"
#include "tests/support/scratch_file.h"

namespace {

// 2026-12-18T20:16:35.123Z in ns since the epoch.
int64_t StartUtc() {
  tm parts{};
  parts.tm_year = 2026 - 1900;
  parts.tm_mon = 11;
  parts.tm_mday = 18;
  parts.tm_hour = 20;
  parts.tm_min = 16;
  parts.tm_sec = 35;
  return int64_t(timegm(&parts)) * 1'000'000'000 + 123'000'000;
}

class CommaLocale : public testing::Test {
 protected:
  void SetUp() override {
    // A missing locale is a failure, not a pass in "C".
    const std::string why = comma_locale::Use();
    ASSERT_TRUE(why.empty()) << why;
  }
  void TearDown() override { comma_locale::Leave(); }

  // Formats three lines and the summary of them; returns the lines and the summary.
  std::pair<std::string, std::string> Write(OutputFormat format, const char *name) {
    bool helped = false;
    const char *argv[] = {"dmm-read", "--function", "dci", "--summary", "text", nullptr};
    EXPECT_EQ(ParseOptions(5, const_cast<char **>(argv), &helped), EXIT_DONE);
    options.format = format;
    StartLines(StartUtc());
    stats = RunStats{};
    std::string lines = format == FORMAT_CSV ? CSV_HEADER : "";
    struct {
      int64_t ns;
      double value;
      bool overload;
    } const readings[] = {{1'500'000, 0.0125, false}, {2'000'001'000, -0.0000125, false},
                          {62'999'999'999, 9.9e37, true}};
    for (const auto &r : readings) {
      char line[160];
      lines.append(line, FormatLine(line, r.ns, r.value, r.overload));
      CountReading(r.ns, r.value, r.overload);
    }
    std::string summary = scratch::path(name) + ".summary";
    int saved = dup(STDERR_FILENO);
    int fd = open(summary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    PrintSummary();
    dup2(saved, STDERR_FILENO);
    close(fd);
    close(saved);
    return {lines, scratch::read_file(summary)};
  }
};

TEST_F(CommaLocale, CsvLinesKeepTheDecimalPoint) {
  auto [lines, summary] = Write(FORMAT_CSV, "lines.csv");
  EXPECT_EQ(lines,
            "time,elapsed,value,unit,overload\n"
            "2026-12-18T20:16:35.124Z,0.001500,0.0125,A,0\n"
            "2026-12-18T20:16:37.123Z,2.000001,-1.25e-05,A,0\n"
            "2026-12-18T20:17:38.122Z,62.999999,9.9e+37,A,1\n");
  EXPECT_EQ(summary,
            "dmm-read: показаний 3, из них перегрузок 1, 0.047619 в секунду за 63.000 с\n"
            "  минимум -1.25e-05 А, максимум 0.0125 А\n"
            "  среднее 0.00624375 А, СКО 0.008848 А\n");
}

TEST_F(CommaLocale, JsonLinesKeepTheDecimalPoint) {
  auto [lines, summary] = Write(FORMAT_JSONL, "lines.jsonl");
  EXPECT_EQ(lines,
            "{\"time\":\"2026-12-18T20:16:35.124Z\",\"elapsed\":0.001500,\"value\":0.0125,\"unit\":\"A\",\"overload\":false}\n"
            "{\"time\":\"2026-12-18T20:16:37.123Z\",\"elapsed\":2.000001,\"value\":-1.25e-05,\"unit\":\"A\",\"overload\":false}\n"
            "{\"time\":\"2026-12-18T20:17:38.122Z\",\"elapsed\":62.999999,\"value\":9.9e+37,\"unit\":\"A\",\"overload\":true}\n");
}

}  // namespace
