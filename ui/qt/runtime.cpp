// The toolkit's run-time: the QApplication, started only on a display that opens, because
// Qt would abort the process instead of failing.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "ui/qt/accessible.h"
#include "ui/qt/busy.h"
#include "ui/qt/icon.h"
#include "ui/qt/keyboard.h"
#include "ui/qt/state.h"
#include "ui/qt/translation.h"
#include "ui/runtime.h"

using tk::state;

namespace {

bool Set(const char *name) {
  const char *v = std::getenv(name);
  return v && *v;
}

// Outside text on one line: control characters become '?'.
std::string OneLine(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char &c : s)
    if ((unsigned char)c < 0x20 || c == 0x7F) c = '?';
  return s;
}

struct ConnectionError {
  int code;
  const char *reason;
};
const ConnectionError kConnectionErrors[] = {
    {XCB_CONN_ERROR, "no X server answers there, or it refused the connection"},
    {XCB_CONN_CLOSED_PARSE_ERR, "this is no display name"},
    {XCB_CONN_CLOSED_INVALID_SCREEN, "the display has no such screen"},
    {XCB_CONN_CLOSED_MEM_INSUFFICIENT, "out of memory"},
};

// The user's session bus, where libdbus looks when no address is given.
bool UserBus() {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus;
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

// Opens the X display named by DISPLAY: an empty result when it opens, else why not. The
// connection is kept until Qt has opened its own, as a server whose last client leaves
// resets itself and could refuse Qt meanwhile. A server that refuses the client says why;
// libxcb writes that to stderr, where it is caught to become part of the program's one line.
std::string WhyTheDisplayDoesNotOpen() {
  int pipeFds[2];
  const int savedStderr = dup(STDERR_FILENO);
  const bool caught = savedStderr >= 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0;
  if (caught) dup2(pipeFds[1], STDERR_FILENO);
  int screen = 0;
  state.probe = xcb_connect(nullptr, &screen);
  int error = xcb_connection_has_error(state.probe);
  if (error == 0 && screen >= xcb_setup_roots_length(xcb_get_setup(state.probe)))
    error = XCB_CONN_CLOSED_INVALID_SCREEN;
  if (error != 0) {
    xcb_disconnect(state.probe);
    state.probe = nullptr;
  }
  std::string said;
  if (caught) {
    dup2(savedStderr, STDERR_FILENO);
    close(pipeFds[1]);
    char buffer[512];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) said.assign(buffer, size_t(n));
    close(pipeFds[0]);
  }
  if (savedStderr >= 0) close(savedStderr);
  if (error == 0) return "";
  if (!said.empty()) return said;
  for (const ConnectionError &e : kConnectionErrors)
    if (e.code == error) return e.reason;
  return "the connection failed (xcb error " + std::to_string(error) + ")";
}

// Why the panels cannot be shown, or an empty text. Qt's X platform is used unless another
// platform is named or a Wayland session may offer one; those Qt opens itself.
std::string WhyNoDisplay() {
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  if (Set("QT_QPA_PLATFORM") && std::string(platform).rfind("xcb", 0) != 0) return "";
  if (!Set("QT_QPA_PLATFORM") && Set("WAYLAND_DISPLAY")) return "";
  if (!Set("DISPLAY")) return "no display to show the panels on: DISPLAY is not set";
  const std::string why = WhyTheDisplayDoesNotOpen();
  if (why.empty()) return "";
  return "cannot open the display \"" + OneLine(std::getenv("DISPLAY")) + "\": " + why;
}

// While the run-time starts, Qt's messages are held back: a platform that fails ends the
// process with one line instead of Qt's abort.
void HoldStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtFatalMsg) {
    const std::string first = text.section(QLatin1Char('\n'), 0, 0).toStdString();
    std::fprintf(stderr, "dmm: cannot start the panels' platform: %s\n", OneLine(first).c_str());
    std::_Exit(-1);
  }
  state.startMessages += qFormatLogMessage(type, context, text).toStdString() + "\n";
}

}  // namespace

bool StartRuntime(int *argc, char **argv) {
  const std::string why = WhyNoDisplay();
  if (!why.empty()) {
    std::fprintf(stderr, "dmm: %s\n", OneLine(why).c_str());
    return false;
  }
  // Qt's switches the panels start with where the environment chooses none. On X, a frame
  // painted into shared memory first waits for the server to finish with the last one (a
  // round trip); sent with the request, it never waits. Qt's own event dispatcher passes
  // over an empty queue in half the instructions of GLib's, and a reading makes two passes.
  // Read once, as Qt starts, and not passed on to the programs the panel starts.
  const char *const switches[] = {"QT_XCB_NO_MITSHM", "QT_NO_GLIB"};
  bool chosen[std::size(switches)];
  for (size_t i = 0; i < std::size(switches); ++i) {
    chosen[i] = Set(switches[i]);
    if (!chosen[i]) setenv(switches[i], "1", 1);
  }
  // Without a session bus libdbus starts one for Qt's accessibility bridge (dbus-launch on
  // the display), which outlives the panel. The programs the panel starts are given the
  // user's environment back (help.cpp).
  state.busBarred = !Set("DBUS_SESSION_BUS_ADDRESS") && !UserBus();
  if (state.busBarred) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  state.qtHandler = qInstallMessageHandler(HoldStartMessage);
  state.application = new QApplication(*argc, argv);
  qInstallMessageHandler(state.qtHandler);
  for (size_t i = 0; i < std::size(switches); ++i)
    if (!chosen[i]) unsetenv(switches[i]);
  if (state.probe) xcb_disconnect(state.probe);
  state.probe = nullptr;
  std::fputs(state.startMessages.c_str(), stderr);
  state.startMessages.clear();
  // The package's name and icon on every window: the desktop entry knows its windows by the
  // class (StartupWMClass), which Qt takes from the application's name.
  QCoreApplication::setApplicationName(QStringLiteral("dmm-panel"));
  QGuiApplication::setDesktopFileName(QStringLiteral("dmm-panel"));
  QApplication::setWindowIcon(tk::PackageIcon());
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // The panels' fixed geometry was laid out for a narrow sans-serif dialog font; one with
  // the same widths keeps every caption clear of its control.
  QFont dialogFont(QStringLiteral("Liberation Sans"));
  dialogFont.setStyleHint(QFont::SansSerif);
  dialogFont.setPixelSize(12);
  QApplication::setFont(dialogFont);
  tk::SpeakRussian(state.application);
  tk::KeepKeyboard();
  tk::DescribeWidgets();
  tk::StartBusyWatch();
  return true;
}

void StopRuntime() {
  tk::StopBusyWatch();
  delete state.application;
  state.application = nullptr;
}
