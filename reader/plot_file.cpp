// The picture file of --plot: a temporary file beside it, made before the run so that a
// name that cannot be written is refused at once, filled by the drawing module at the end
// and renamed onto the name given, so the picture is never seen half-written.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reader/plot.h"
#include "reader/reader.h"

namespace {

// Points kept at most: beyond, every second one is dropped and only every second one
// after is kept, so a long run costs bounded memory and still spans its whole time.
constexpr size_t PLOT_POINTS = 1 << 20;
const char PLOT_MODULE[] = "libdmm-read-plot.so";

std::string temporary;  // the temporary picture file; empty when there is none
int plotFd = -1;
std::vector<double> pointSeconds, pointValues;
uint64_t stride = 1, skipped = 0;

// The drawing module beside the program, wherever the program was started from.
std::string ModulePath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return PLOT_MODULE;  // left to the dynamic linker's search
  std::string path(self, size_t(n));
  return path.substr(0, path.rfind('/') + 1) + PLOT_MODULE;
}

// The permissions a new file gets: mkostemp makes its file for the owner alone.
mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void KeepPlotPoint(double seconds, double value) {
  if (++skipped < stride) return;
  skipped = 0;
  if (pointSeconds.size() == PLOT_POINTS) {
    for (size_t i = 0; i < PLOT_POINTS / 2; ++i) {
      pointSeconds[i] = pointSeconds[2 * i];
      pointValues[i] = pointValues[2 * i];
    }
    pointSeconds.resize(PLOT_POINTS / 2);
    pointValues.resize(PLOT_POINTS / 2);
    stride *= 2;
  }
  pointSeconds.push_back(seconds);
  pointValues.push_back(value);
}

int PreparePlot(void) {
  if (options.plot == nullptr) return EXIT_DONE;
  std::string name = options.plot;
  struct stat st {};
  if (stat(options.plot, &st) == 0 && !S_ISREG(st.st_mode)) {
    Complain(name + " не обычный файл: график пишется только в обычный файл");
    return EXIT_USAGE;
  }
  std::vector<char> path(name.begin(), name.end());
  const char suffix[] = ".XXXXXX";
  path.insert(path.end(), suffix, suffix + sizeof suffix);
  plotFd = mkostemp(path.data(), O_CLOEXEC);
  if (plotFd < 0) {
    Complain("не удалось создать файл графика рядом с " + name + ": " + std::strerror(errno));
    return EXIT_USAGE;
  }
  temporary = path.data();
  return EXIT_DONE;
}

void DiscardPlot(void) {
  if (plotFd < 0) return;
  close(plotFd);
  plotFd = -1;
  unlink(temporary.c_str());
  temporary.clear();
}

int FinishPlot(void) {
  if (plotFd < 0) return EXIT_DONE;
  if (pointSeconds.empty()) {
    Complain("нет показаний для графика: " + std::string(options.plot) + " не записан");
    DiscardPlot();
    return EXIT_DONE;
  }
  void *module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  auto draw = module ? reinterpret_cast<DrawTrendFunction>(dlsym(module, DMM_READ_PLOT_FUNCTION))
                     : nullptr;
  if (draw == nullptr) {
    Complain(std::string("не загружен модуль графика: ") + dlerror());
    DiscardPlot();
    return EXIT_INSTRUMENT;
  }
  std::string title = std::string(options.function->title) + ", " + options.resource;
  PlotData data{pointSeconds.data(), pointValues.data(), pointSeconds.size(), title.c_str(),
                options.function->unitRu, stats.min, stats.max, stats.mean, stats.count,
                stats.overloads};
  char error[256] = "";
  int drawn = draw(plotFd, &data, error, sizeof error);
  if (drawn == 0 && (fsync(plotFd) != 0 || fchmod(plotFd, NewFileMode()) != 0)) drawn = -1;
  if (drawn != 0 || rename(temporary.c_str(), options.plot) != 0) {
    Complain("не удалось записать график " + std::string(options.plot) + ": " +
             (error[0] ? error : std::strerror(errno)));
    DiscardPlot();
    return EXIT_INSTRUMENT;
  }
  close(plotFd);
  plotFd = -1;
  temporary.clear();
  return EXIT_DONE;
}
