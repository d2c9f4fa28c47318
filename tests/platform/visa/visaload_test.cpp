// The loader picks its VISA library once per process, so every case runs in a child
// process of its own, with the environment it sets up there.
#include <gtest/gtest.h>
#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/visa/visa.h"
#include "tests/support/scratch_file.h"

namespace {

// The number of resources a search for every descriptor finds, or the failing status.
long count_resources() {
  ViSession rm;
  ViStatus st = viOpenDefaultRM(&rm);
  if (st != VI_SUCCESS) return st;
  ViFindList list;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];
  st = viFindRsrc(rm, "?*", &list, &count, desc);
  viClose(rm);
  return st == VI_SUCCESS ? (long)count : st;
}

void environment(const char *library, const char *station) {
  if (library) setenv("DMM_VISA_LIBRARY", library, 1);
  else unsetenv("DMM_VISA_LIBRARY");
  if (station) setenv("DMM_STATION", station, 1);
  else unsetenv("DMM_STATION");
}

std::string one_resource_station() {
  return scratch::write_file("one.yaml", "resources: [{descriptor: VXI3::9::INSTR, slot: 1, mainframe_la: 0, "
                                         "la: 9, model_code: 324, device: dmm}]\n");
}

TEST(VisaLoader, ANamedLibraryThatCannotBeLoadedIsReportedOnceAndNothingWorks) {
  EXPECT_EXIT(
      {
        environment("/nonexistent/libnovisa.so", nullptr);
        ViSession rm = 7;
        ViStatus a = viOpenDefaultRM(&rm);
        ViStatus b = viOpenDefaultRM(&rm);
        ViStatus c = viFindRsrc(1, "?*", nullptr, nullptr, nullptr);
        std::exit(a == VI_ERROR_LIBRARY_NFOUND && b == a && rm == VI_NULL && c == VI_ERROR_INV_OBJECT ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^visaload: cannot load the VISA library /nonexistent/libnovisa.so: [^\n]*\n$");
}

TEST(VisaLoader, ANamedLibraryWithoutTheVisaFunctionsIsRefused) {
  EXPECT_EXIT(
      {
        environment("libm.so.6", nullptr);
        ViSession rm;
        std::exit(viOpenDefaultRM(&rm) == VI_ERROR_LIBRARY_NFOUND ? 0 : 1);
      },
      testing::ExitedWithCode(0), "visaload: the VISA library libm.so.6 lacks viOpenDefaultRM");
}

TEST(VisaLoader, TheNamedLibraryComesBeforeTheStation) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment("/nonexistent/libnovisa.so", station.c_str());
        std::exit(count_resources() == VI_ERROR_LIBRARY_NFOUND ? 0 : 1);
      },
      testing::ExitedWithCode(0), "libnovisa.so");
  EXPECT_EXIT(
      {
        environment(VISASIM_PATH, station.c_str());
        std::exit(count_resources() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(VisaLoader, AStationFileSelectsTheBundledSimulatorWithThatStation) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        std::exit(count_resources() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

// A lock taken through the loader keeps a second session away from the status byte.
bool locks_and_status_byte_work() {
  ViSession rm, a, b;
  ViUInt16 stb = 99;
  return viOpenDefaultRM(&rm) == VI_SUCCESS && viOpen(rm, "VXI3::9::INSTR", VI_NO_LOCK, 0, &a) == VI_SUCCESS &&
         viOpen(rm, "VXI3::9::INSTR", VI_NO_LOCK, 0, &b) == VI_SUCCESS &&
         viLock(a, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr) == VI_SUCCESS && viReadSTB(b, &stb) == VI_ERROR_RSRC_LOCKED &&
         viUnlock(a) == VI_SUCCESS && viReadSTB(b, &stb) == VI_SUCCESS && stb == 0 &&
         viAssertTrigger(b, VI_TRIG_PROT_DEFAULT) == VI_SUCCESS && viFlush(b, VI_WRITE_BUF) == VI_SUCCESS;
}

TEST(VisaLoader, ForwardsTheOptionalFunctionsToALibraryThatHasThem) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        std::exit(locks_and_status_byte_work() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

std::vector<std::string> TraceLines(const std::string &path);

TEST(VisaLoader, WithoutSettingsOrSystemVisaTheBuiltInStationIsUsed) {
  // Where a system VISA library is installed the loader takes it: its trace says which.
  std::string trace = scratch::path("choice.log");
  EXPECT_EXIT(
      {
        environment(nullptr, nullptr);
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        ViSession rm;
        viOpenDefaultRM(&rm);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
  std::vector<std::string> lines = TraceLines(trace);
  ASSERT_FALSE(lines.empty());
  if (lines[0].find("/libvisasim.so") == std::string::npos) GTEST_SKIP() << lines[0];
  EXPECT_EXIT(
      {
        environment(nullptr, nullptr);
        std::exit(count_resources() == 4 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(VisaLoader, StatusTextsComeFromTheLoadedLibraryOrSayNoneIsLoaded) {
  EXPECT_EXIT(
      {
        environment("/nonexistent/libnovisa.so", nullptr);
        char desc[VI_FIND_BUFLEN] = "";
        ViStatus st = viStatusDesc(VI_NULL, VI_ERROR_TMO, desc);
        std::exit(st == VI_ERROR_LIBRARY_NFOUND && desc[0] != '\0' ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        environment(nullptr, one_resource_station().c_str());
        char desc[VI_FIND_BUFLEN] = "";
        ViStatus st = viStatusDesc(VI_NULL, VI_ERROR_TMO, desc);
        std::exit(st == VI_SUCCESS && std::string(desc).find("Timeout") != std::string::npos ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

std::vector<std::string> TraceLines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One documented line per call: time, duration, function, arguments, status name and value.
// A field is name=value, the value a word or a quoted, escaped text that "..." may follow.
// POSIX regex rather than std::regex, whose inlined code GCC 12 warns about under the sanitizers.
const std::string kField = R"( [a-z]+=("([^"\\]|\\.)*"(\.\.\.)?|[^ "]+))";
const std::string kCallLine = "^[0-9]+\\.[0-9]{6} [0-9]+\\.[0-9]{6} vi[A-Za-z]+(" + kField +
                              ")* -> [A-Z_]+ 0x[0-9A-F]{8}(" + kField + ")*$";

bool IsCallLine(const std::string &line) {
  regex_t re;
  if (regcomp(&re, kCallLine.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool matches = regexec(&re, line.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return matches;
}

// A long line with characters to escape, a query, its answer and a read with none left.
void TalkToTheMultimeter() {
  ViSession rm = VI_NULL, vi = VI_NULL;
  viOpenDefaultRM(&rm);
  viOpen(rm, "VXI3::9::INSTR", VI_NO_LOCK, 0, &vi);
  std::string line = "*IDN?;:CONF:VOLT \"\\\t\x01" + std::string(200, 'x') + "\n";
  ViUInt32 n = 0;
  viWrite(vi, (ViConstBuf)line.data(), (ViUInt32)line.size(), &n);
  viWrite(vi, (ViConstBuf) "*IDN?\n", 6, &n);
  char answer[64];
  viRead(vi, (ViBuf)answer, sizeof answer, &n);
  viRead(vi, (ViBuf)answer, sizeof answer, &n);
  ViUInt16 model = 0;
  viGetAttribute(vi, VI_ATTR_MODEL_CODE, &model);
  ViUInt16 statusByte = 0;
  viReadSTB(vi, &statusByte);
  viClose(rm);
}

TEST(VisaTrace, EachCallIsOneLineWithItsArgumentsStatusAndEscapedBytes) {
  std::string trace = scratch::path("trace.log");
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        TalkToTheMultimeter();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
  std::vector<std::string> lines = TraceLines(trace);
  ASSERT_EQ(lines.size(), 10u) << lines.back();
  EXPECT_EQ(lines[0].rfind("# visaload: process ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("libvisasim.so"), std::string::npos) << lines[0];
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(IsCallLine(lines[i])) << lines[i];
  auto after = [](const std::string &line, const std::string &from) { return line.substr(line.find(from)); };
  EXPECT_EQ(after(lines[1], "viOpenDefaultRM"), "viOpenDefaultRM -> VI_SUCCESS 0x00000000 rm=0x00010001");
  EXPECT_EQ(after(lines[2], "viOpen "),
            "viOpen rm=0x00010001 name=\"VXI3::9::INSTR\" mode=0 timeout=0 -> VI_SUCCESS 0x00000000 vi=0x00010002");
  EXPECT_EQ(after(lines[3], "viWrite"), "viWrite vi=0x00010002 count=222 data=\"*IDN?;:CONF:VOLT \\\"\\\\\\t\\x01" +
                                            std::string(128 - 21, 'x') + "\"... -> VI_SUCCESS 0x00000000 ret=222");
  EXPECT_EQ(after(lines[5], "viRead"),
            "viRead vi=0x00010002 count=64 -> VI_SUCCESS 0x00000000 ret=19 data=\"VXM,VK-9,10009,1.0\\n\"");
  EXPECT_EQ(after(lines[6], "viRead"), "viRead vi=0x00010002 count=64 -> VI_ERROR_TMO 0xBFFF0015 ret=0");
  EXPECT_EQ(after(lines[7], "viGetAttribute"),
            "viGetAttribute vi=0x00010002 attr=VI_ATTR_MODEL_CODE -> VI_SUCCESS 0x00000000 value=324");
  EXPECT_EQ(after(lines[8], "viReadSTB"), "viReadSTB vi=0x00010002 -> VI_SUCCESS 0x00000000 stb=4");
  EXPECT_EQ(after(lines[9], "viClose"), "viClose vi=0x00010001 -> VI_SUCCESS 0x00000000");
}

TEST(VisaTrace, AFileThatCannotBeOpenedIsOneLineOnStderrAndNoTrace) {
  std::string fifo = scratch::path("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string station = one_resource_station();
  for (const std::string &path : {std::string("/nonexistent/trace.log"), fifo}) {
    EXPECT_EXIT(
        {
          environment(nullptr, station.c_str());
          setenv("DMM_VISA_TRACE", path.c_str(), 1);
          std::exit(count_resources() == 1 && count_resources() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^visaload: cannot open the trace file " + path + ": [^\n]*\n$");
  }
}

}  // namespace
