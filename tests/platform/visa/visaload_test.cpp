// The loader picks its VISA library once per process, so every case runs in a child
// process of its own, with the environment it sets up there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <regex.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/visa/visa.h"
#include "tests/support/scratch_file.h"

#include "tests/platform/visa/failing_allocations.h"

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

TEST(VisaLoader, AnAllocationThatFailsIsAStatusAndTheNextCallChoosesTheLibraryAgain) {
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        ViSession rm = VI_NULL;
        failing_allocations = true;
        ViStatus st = viOpenDefaultRM(&rm);
        failing_allocations = false;
        std::exit(st == VI_ERROR_ALLOC && count_resources() == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

std::vector<std::string> TraceLines(const std::string &path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether line matches the POSIX extended regular expression pattern (rather than
// std::regex, whose inlined code GCC 12 warns about under the sanitizers).
bool Matches(const std::string &line, const std::string &pattern) {
  regex_t re;
  if (regcomp(&re, pattern.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
  const bool matches = regexec(&re, line.c_str(), 0, nullptr, 0) == 0;
  regfree(&re);
  return matches;
}

// One documented line per call: process, time, duration, function, arguments, status name
// and value. A field is name=value, the value a word or a quoted, escaped text that "..." may
// follow. The decimal sign is a point whatever the locale.
const std::string kField = R"( [a-z]+=("([^"\\]|\\.)*"(\.\.\.)?|[^ "]+))";
const std::string kCallLine = "^[0-9]+ [0-9]+\\.[0-9]{6} [0-9]+\\.[0-9]{6} vi[A-Za-z]+(" + kField +
                              ")* -> [A-Z_]+ 0x[0-9A-F]{8}(" + kField + ")*$";

bool IsCallLine(const std::string &line) { return Matches(line, kCallLine); }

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
  std::string pid = lines[0].substr(0, lines[0].find(' '));
  EXPECT_EQ(lines[0].substr(pid.size()).rfind(" # visaload: calls the VISA library ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("libvisasim.so"), std::string::npos) << lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_TRUE(IsCallLine(lines[i])) << lines[i];
    EXPECT_EQ(lines[i].rfind(pid + " ", 0), 0u) << lines[i];
  }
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

// Lines of several processes appending to one file are told apart by their first field; a
// forked child writes its own process id.
TEST(VisaTrace, LinesOfProcessesSharingAFileCarryTheirProcessIds) {
  std::string trace = scratch::path("shared.log");
  std::string station = one_resource_station();
  for (bool forks : {false, true}) {
    EXPECT_EXIT(
        {
          environment(nullptr, station.c_str());
          setenv("DMM_VISA_TRACE", trace.c_str(), 1);
          bool found = count_resources() == 1;
          if (forks) {
            pid_t child = fork();
            if (child == 0) _exit(count_resources() == 1 ? 0 : 1);
            int status = 1;
            found = found && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
          }
          std::exit(found ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
  }
  std::map<std::string, std::vector<std::string>> byProcess;
  for (const std::string &line : TraceLines(trace)) {
    size_t blank = line.find(' ');
    byProcess[line.substr(0, blank)].push_back(line.substr(blank + 1));
  }
  ASSERT_EQ(byProcess.size(), 3u);
  size_t noted = 0;
  for (const auto &[pid, lines] : byProcess) {
    EXPECT_NE(pid, std::to_string(getpid()));
    bool notes = lines[0].rfind("# visaload: calls the VISA library ", 0) == 0;
    noted += notes;
    ASSERT_EQ(lines.size(), notes ? 4u : 3u) << pid;  // the open, the search and the close
    EXPECT_NE(lines[notes].find(" viOpenDefaultRM "), std::string::npos) << lines[notes];
  }
  EXPECT_EQ(noted, 2u) << "the forked child notes no library of its own";
}

// A FIFO whose reader stops reading, or goes after 4 KiB: every call goes on, the trace ends
// with one line on stderr, no SIGPIPE reaches the program (whose mask is as it was), and the
// trace lets go of the FIFO.
TEST(VisaTrace, AFifoWhoseReaderStopsOrGoesEndsTheTraceAndNeverTheProgram) {
  struct Reader {
    const char *name;
    bool goes;
    const char *why;
  };
  // The system's text for EPIPE, in the language of the locale.
  const Reader readers[] = {{"stops.fifo", false, "its reader does not keep up"}, {"goes.fifo", true, std::strerror(EPIPE)}};
  std::string station = one_resource_station();
  for (const Reader &r : readers) {
    std::string fifo = scratch::path(r.name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
          alarm(20);  // a write that blocks would hold the program for ever
          environment(nullptr, station.c_str());
          setenv("DMM_VISA_TRACE", fifo.c_str(), 1);
          int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
          fcntl(reader, F_SETPIPE_SZ, 4096);  // full after a few dozen lines
          bool calls = count_resources() == 1;
          char kib[4096];
          if (r.goes) {
            calls = calls && read(reader, kib, sizeof kib) > 0;
            close(reader);
          }
          for (int i = 0; i < 100; ++i) calls = calls && count_resources() == 1;
          sigset_t mask;
          pthread_sigmask(SIG_BLOCK, nullptr, &mask);
          ssize_t n = 0;
          if (!r.goes)
            while ((n = read(reader, kib, sizeof kib)) > 0) {
            }
          std::exit(calls && !sigismember(&mask, SIGPIPE) && n == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^visaload: cannot write the trace file " + fifo + ": " + r.why + "; tracing stops\n$");
  }
}

// The descriptor the trace wrote to, found among the process's own.
int TraceDescriptor(const std::string &trace) {
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == trace) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// Threads call on while the limit ends the trace: the file never passes the limit, holds
// only whole lines and ends them with one line saying so; a file opened afterwards never
// gets the trace's descriptor number, so no late line of a thread can land in it.
TEST(VisaTrace, ALimitEndsTheTraceWithOneLineAndIsNeverPassed) {
  std::string station = one_resource_station();
  for (unsigned limit : {150u, 6000u}) {
    std::string trace = scratch::path("limit-" + std::to_string(limit) + ".log");
    std::string other = scratch::path("other-" + std::to_string(limit));
    EXPECT_EXIT(
        {
          environment(nullptr, station.c_str());
          setenv("DMM_VISA_TRACE", trace.c_str(), 1);
          setenv("DMM_VISA_TRACE_LIMIT", std::to_string(limit).c_str(), 1);
          bool calls = count_resources() == 1;
          int number = TraceDescriptor(trace);  // none where the limit left no room for a first line
          auto many = [&] {
            std::vector<std::thread> threads;
            std::atomic<bool> all{true};
            for (int t = 0; t < 4; ++t)
              threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i)
                  if (count_resources() != 1) all = false;
              });
            for (std::thread &t : threads) t.join();
            return all.load();
          };
          calls = calls && many();
          int opened = open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
          calls = calls && many();
          std::exit(calls && (number >= 0 || limit < 1000) && opened != number ? 0 : 1);
        },
        testing::ExitedWithCode(0), "^$");
    EXPECT_EQ(std::filesystem::file_size(other), 0u);
    ASSERT_LE(std::filesystem::file_size(trace), limit);
    std::vector<std::string> lines = TraceLines(trace);
    const std::string last = "^[0-9]+ # visaload: the trace reached its limit of " + std::to_string(limit) +
                             " bytes; tracing stops$";
    size_t ends = 0;
    for (const std::string &line : lines) {
      if (Matches(line, last)) ++ends;
      else EXPECT_TRUE(IsCallLine(line) || line.find(" # visaload: calls the VISA library ") != std::string::npos) << line;
    }
    EXPECT_EQ(ends, 1u);
    if (limit > 1000) {
      EXPECT_GT(lines.size(), 30u) << "the trace stopped long before its limit";
    }
  }
}

// A limit that is no number of bytes, or one too small even for the line that ends the trace.
TEST(VisaTrace, ALimitThatIsNoNumberOfBytesOrTooSmallIsOneLineOnStderrAndNoTrace) {
  struct Case {
    const char *limit, *says;
  };
  const Case cases[] = {
      {"many", "must be a number of bytes above 0, not \"many\""},
      {"0", "must be a number of bytes above 0, not \"0\""},
      {"-100", "must be a number of bytes above 0, not \"-100\""},
      {"12k", "must be a number of bytes above 0, not \"12k\""},
      {" 100", "must be a number of bytes above 0, not \" 100\""},
      {"99999999999999999999999", "must be a number of bytes above 0, not \"99999999999999999999999\""},
      {"1", "of 1 bytes leaves no room for the line that ends the trace \\([0-9]+ bytes\\)"},
      {"60", "of 60 bytes leaves no room for the line that ends the trace \\([0-9]+ bytes\\)"},
  };
  std::string station = one_resource_station();
  for (const Case &c : cases) {
    std::string trace = scratch::path("unlimited.log");
    EXPECT_EXIT(
        {
          environment(nullptr, station.c_str());
          setenv("DMM_VISA_TRACE", trace.c_str(), 1);
          setenv("DMM_VISA_TRACE_LIMIT", c.limit, 1);
          std::exit(count_resources() == 1 && count_resources() == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), std::string("^visaload: DMM_VISA_TRACE_LIMIT ") + c.says + "; no trace\n$");
    EXPECT_FALSE(std::filesystem::exists(trace)) << c.limit;
  }
}

// 16 processes of 8 threads each share a file, each to its own limit: in every process's
// lines the one that ends its trace is the last.
TEST(VisaTrace, TheLineThatEndsATraceAtItsLimitIsItsProcesssLast) {
  constexpr int kProcesses = 16, kThreads = 8;
  constexpr uint64_t kLimit = 100000;
  std::string trace = scratch::path("crowded.log");
  std::filesystem::remove(trace);
  std::string station = one_resource_station();
  EXPECT_EXIT(
      {
        environment(nullptr, station.c_str());
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        setenv("DMM_VISA_TRACE_LIMIT", std::to_string(kLimit).c_str(), 1);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
          pid_t child = fork();
          if (child == 0) {
            std::vector<std::thread> threads;
            std::atomic<bool> all{true};
            for (int t = 0; t < kThreads; ++t)
              threads.emplace_back([&] {
                for (int i = 0; i < 150; ++i)
                  if (count_resources() != 1) all = false;
              });
            for (std::thread &t : threads) t.join();
            _exit(all ? 0 : 1);
          }
          children.push_back(child);
        }
        bool calls = true;
        for (pid_t child : children) {
          int status = 1;
          calls = calls && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        std::exit(calls ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
  std::map<std::string, std::vector<std::string>> byProcess;
  for (const std::string &line : TraceLines(trace)) byProcess[line.substr(0, line.find(' '))].push_back(line);
  ASSERT_EQ(byProcess.size(), static_cast<size_t>(kProcesses));
  const std::string last = "^[0-9]+ # visaload: the trace reached its limit of " + std::to_string(kLimit) +
                           " bytes; tracing stops$";
  for (const auto &[pid, lines] : byProcess) {
    EXPECT_TRUE(Matches(lines.back(), last)) << pid << ": " << lines.back();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_FALSE(Matches(lines[i], last)) << pid << ": line " << i << " of " << lines.size();
  }
}

// Whether this process may mount a file system in a mount namespace of its own.
bool CanMountInANamespace() {
  pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 1);
  int status = 1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// On a file system that fills up (a small tmpfs, in a mount namespace of the test's own), the
// trace ends with one line on stderr and holds whole lines only.
TEST(VisaTrace, OnAFullFileSystemALineGoesInWholeOrNotAtAll) {
  if (!CanMountInANamespace()) GTEST_SKIP() << "cannot mount a file system in a mount namespace of its own (needs root)";
  std::string station = one_resource_station();
  std::string folder = scratch::path("full");
  std::filesystem::create_directory(folder);
  const std::string trace = folder + "/trace.log";
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") != 0)
          std::exit(2);
        environment(nullptr, station.c_str());
        setenv("DMM_VISA_TRACE", trace.c_str(), 1);
        bool calls = true;
        for (int i = 0; i < 100; ++i) calls = calls && count_resources() == 1;
        std::ostringstream all;
        all << std::ifstream(trace).rdbuf();
        const std::string text = all.str();
        bool whole = !text.empty() && text.back() == '\n';
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
          whole = whole && (IsCallLine(line) || line.find(" # visaload: calls the VISA library ") != std::string::npos);
        if (!whole) std::fprintf(stderr, "a cut line: %s\n", text.substr(text.size() > 200 ? text.size() - 200 : 0).c_str());
        std::exit(calls && whole && text.size() > 4096 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^visaload: cannot write the trace file " + trace + ": " + std::strerror(ENOSPC) + "; tracing stops\n$");
}

}  // namespace
