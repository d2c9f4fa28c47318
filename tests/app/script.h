// The frame of the test-only operators linked into a copy of the program: a tick from the
// run-time's start that gives up after 20 s, and checks that end the process with 1.
#pragma once
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace script {

constexpr int TICK_MS = 50;
constexpr int GIVE_UP_TICKS = 400;  // 20 s

inline const char *name = "operator";  // the operator's name in its messages

[[noreturn]] inline void Fail(const std::string &why) {
  std::fprintf(stderr, "%s: %s\n", name, why.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

inline void Check(bool ok, const std::string &what) {
  if (!ok) Fail("check failed: " + what);
  std::printf("ok: %s\n", what.c_str());
}

// Calls tick every TICK_MS; fails once GIVE_UP_TICKS have passed.
inline void Start(const char *operatorName, void (*tick)()) {
  name = operatorName;
  auto *timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [tick] {
    static int ticks = 0;
    if (++ticks > GIVE_UP_TICKS) Fail("gave up waiting");
    tick();
  });
  timer->start(TICK_MS);
}

}  // namespace script
