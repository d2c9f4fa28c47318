// The toolkit's run-time: the QApplication, refused up front when there is no display,
// because Qt would abort the process instead of failing.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ui/qt/translation.h"
#include "ui/runtime.h"

namespace {

QApplication *application = nullptr;  // the run-time while started

bool Set(const char *name) {
  const char *v = std::getenv(name);
  return v && *v;
}

// A local X display (":N" or ":N.S") that nothing listens on. Remote displays are left to Qt.
bool LocalDisplayUnreachable(const char *display) {
  if (display[0] != ':') return false;
  std::string number(display + 1);
  number = number.substr(0, number.find('.'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string path = "/tmp/.X11-unix/X" + number;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  bool reached = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
  if (!reached) {
    // The abstract socket that X servers also listen on.
    sockaddr_un abstract{};
    abstract.sun_family = AF_UNIX;
    std::strncpy(abstract.sun_path + 1, path.c_str(), sizeof abstract.sun_path - 2);
    socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    reached = connect(fd, reinterpret_cast<sockaddr *>(&abstract), len) == 0;
  }
  close(fd);
  return !reached;
}

bool DisplayMissing() {
  if (Set("QT_QPA_PLATFORM")) return false;
  if (Set("WAYLAND_DISPLAY")) return false;
  if (!Set("DISPLAY")) return true;
  return LocalDisplayUnreachable(std::getenv("DISPLAY"));
}

}  // namespace

bool StartRuntime(int *argc, char **argv) {
  if (DisplayMissing()) {
    std::fprintf(stderr, "dmm: no display to show the panels on (DISPLAY is not set or cannot be reached)\n");
    return false;
  }
  application = new QApplication(*argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // The panels' fixed geometry was laid out for a narrow sans-serif dialog font; one with
  // the same widths keeps every caption clear of its control.
  QFont dialogFont(QStringLiteral("Liberation Sans"));
  dialogFont.setStyleHint(QFont::SansSerif);
  dialogFont.setPixelSize(12);
  QApplication::setFont(dialogFont);
  tk::SpeakRussian(application);
  return true;
}

void StopRuntime() {
  delete application;
  application = nullptr;
}
