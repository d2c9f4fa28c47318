/* Start-up to the first window: runs a command on the X display and prints the
 * milliseconds until the server maps its first top-level window, then ends it. Used by
 * bench/xvfb-cyclic.sh for the program and for its bare yardstick alike. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: first_window COMMAND [ARG...]\n");
    return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "first_window: no X display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const double start = Now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    perror(argv[1]);
    _exit(127);
  }
  int mapped = 0, status = 0;
  while (!mapped) {
    while (!mapped && XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      mapped = e.type == MapNotify;
    }
    if (mapped) break;
    if (waitpid(child, &status, WNOHANG) == child) {
      fprintf(stderr, "first_window: %s ended before showing a window\n", argv[1]);
      return 1;
    }
    struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 100);
  }
  printf("%.1f\n", Now() - start);
  fflush(stdout);
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  return 0;
}
