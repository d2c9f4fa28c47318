// The output of dmm-read: stdout, a new file, or with --append a regular file of the same
// format to add to. A new file that got no line is removed again, so a run that never
// started leaves nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reader/reader.h"

int outputFd = STDOUT_FILENO;
bool outputNeedsHeader = true;

namespace {

bool stdoutClosed = false;  // the program was started with descriptor 1 closed
bool createdHere = false;   // this run made the file
struct stat made {};        // the file it made

int Refuse(const std::string &message) {
  Complain(message);
  return EXIT_USAGE;
}

const char ONLY_REGULAR[] = ": показания пишутся только в обычный файл или в stdout (-)";

// Why an existing name cannot be written to, or the open file to append to.
int OpenExisting(const std::string &name, int base, int *fd) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) {
    struct stat link {};
    if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return Refuse(name + " — символьная ссылка на то, чего нет" + ONLY_REGULAR);
    return Refuse("не удалось открыть файл " + name + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) return Refuse(name + " не обычный файл" + ONLY_REGULAR);
  if (!options.append) return Refuse("файл " + name + " уже есть; новые показания дописывает --append");
  // Read and write: the start of the file tells its format.
  *fd = open(name.c_str(), (base & ~O_WRONLY) | O_RDWR | O_APPEND);
  if (*fd < 0) return Refuse("не удалось открыть файл " + name + ": " + std::strerror(errno));
  return EXIT_DONE;
}

// A file appended to must be of the format written: one that no reader of either format
// could read otherwise.
int CheckFormat(int fd, off_t size, const std::string &name) {
  if (size == 0) return EXIT_DONE;
  char start[sizeof CSV_HEADER] = "";
  ssize_t n = pread(fd, start, sizeof CSV_HEADER - 1, 0);
  if (n < 0) return Refuse("не удалось прочитать файл " + name + ": " + std::strerror(errno));
  bool csv = size_t(n) == sizeof CSV_HEADER - 1 && std::memcmp(start, CSV_HEADER, size_t(n)) == 0;
  bool json = n > 0 && start[0] == '{';
  if (options.format == FORMAT_CSV ? csv : json) return EXIT_DONE;
  return Refuse("файл " + name + " не в формате " + (options.format == FORMAT_CSV ? "csv" : "jsonl") +
                ": показания дописываются только в файл того же формата");
}

// The VISA trace written into the lines would spoil them.
int CheckTrace(void) {
  const char *trace = std::getenv("DMM_VISA_TRACE");
  struct stat t {}, o {};
  if (trace == nullptr || *trace == '\0' || stat(trace, &t) != 0 || fstat(outputFd, &o) != 0) return EXIT_DONE;
  if (t.st_dev != o.st_dev || t.st_ino != o.st_ino || isatty(outputFd) == 1) return EXIT_DONE;
  return Refuse(std::string("DMM_VISA_TRACE (") + trace + ") — это вывод показаний: укажите другой файл");
}

}  // namespace

void GuardStandardFds(void) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) stdoutClosed = true;
    // open() takes the lowest free descriptor: this one.
    open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  }
}

int OpenOutput(void) {
  outputFd = STDOUT_FILENO;
  outputNeedsHeader = true;
  createdHere = false;
  if (std::strcmp(options.output, "-") == 0) {
    if (stdoutClosed) return Refuse("stdout закрыт: укажите --output FILE");
    return CheckTrace();
  }

  const std::string name = options.output;
  // Non-blocking, so that a FIFO without a reader cannot hold the start.
  const int base = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = open(options.output, base | O_CREAT | O_EXCL, 0666);
  createdHere = fd >= 0;
  if (fd < 0 && errno != EEXIST) return Refuse("не удалось открыть файл " + name + ": " + std::strerror(errno));
  int code = EXIT_DONE;
  if (fd < 0 && (code = OpenExisting(name, base, &fd)) != EXIT_DONE) return code;

  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Refuse(name + " не обычный файл" + ONLY_REGULAR);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  outputFd = fd;
  made = st;
  if ((code = CheckFormat(fd, st.st_size, name)) != EXIT_DONE || (code = CheckTrace()) != EXIT_DONE) {
    DiscardOutput();
    return code;
  }
  outputNeedsHeader = st.st_size == 0;
  return EXIT_DONE;
}

void DiscardOutput(void) {
  if (outputFd == STDOUT_FILENO) return;
  close(outputFd);
  outputFd = STDOUT_FILENO;
  struct stat st {};
  // Only the file this run made, and only while the name still leads to it.
  if (createdHere && stat(options.output, &st) == 0 && st.st_dev == made.st_dev &&
      st.st_ino == made.st_ino && st.st_size == 0)
    unlink(options.output);
}

int CloseOutput(void) {
  if (outputFd == STDOUT_FILENO) return EXIT_DONE;
  // A file this run made and wrote nothing into goes as after a failed start.
  struct stat st {};
  if (createdHere && fstat(outputFd, &st) == 0 && st.st_size == 0) {
    DiscardOutput();
    return EXIT_DONE;
  }
  int closed = close(outputFd);
  outputFd = STDOUT_FILENO;
  if (closed == 0) return EXIT_DONE;
  Complain("запись файла " + std::string(options.output) + " не удалась: " + std::strerror(errno));
  return EXIT_INSTRUMENT;
}
