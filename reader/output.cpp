// The output of dmm-read: stdout, a new file, or with --append a regular file to add to.
// A new file that no run wrote into is removed again, so a failed start leaves nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "reader/reader.h"

int outputFd = STDOUT_FILENO;
bool outputNeedsHeader = true;

namespace {

bool createdHere = false;  // this run made the file
struct stat made {};       // the file it made

int Refuse(const std::string &message) {
  Complain(message);
  return EXIT_USAGE;
}

}  // namespace

int OpenOutput(void) {
  outputFd = STDOUT_FILENO;
  outputNeedsHeader = true;
  createdHere = false;
  if (std::strcmp(options.output, "-") == 0) return EXIT_DONE;

  const std::string name = options.output;
  // Non-blocking, so that a FIFO without a reader cannot hold the start.
  const int base = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int fd = open(options.output, base | O_CREAT | O_EXCL, 0666);
  createdHere = fd >= 0;
  if (fd < 0 && errno == EEXIST && options.append) fd = open(options.output, base | O_APPEND);
  if (fd < 0 && errno == EEXIST)
    return Refuse("файл " + name + " уже есть; новые показания дописывает --append");
  if (fd < 0) return Refuse("не удалось открыть файл " + name + ": " + std::strerror(errno));

  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Refuse(name + " не обычный файл: показания пишутся только в обычный файл или в stdout (-)");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  outputFd = fd;
  outputNeedsHeader = st.st_size == 0;
  made = st;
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
  int closed = close(outputFd);
  outputFd = STDOUT_FILENO;
  if (closed == 0) return EXIT_DONE;
  Complain("запись файла " + std::string(options.output) + " не удалась: " + std::strerror(errno));
  return EXIT_INSTRUMENT;
}
