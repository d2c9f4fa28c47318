/* Start-up to a window: runs a command on the X display and prints the milliseconds until
 * the server maps a top-level window whose title contains TITLE (or, without --title, any
 * first window), then ends it. With --answer, every other window mapped meanwhile (a
 * question before the main panel) is answered with the Return key at once. Used by
 * bench/xvfb-cyclic.sh for the program and its bare yardstick alike.
 * Usage: first_window [--title TITLE] [--answer] COMMAND [ARG...] */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* The window's title (UTF-8 _NET_WM_NAME, else WM_NAME), or NULL; XFree it. */
static char *Title(Display *d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = NULL;
  Atom name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
  if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data && type == utf8)
    return (char *)data;
  if (data) XFree(data);
  data = NULL;
  if (XGetWindowProperty(d, w, XA_WM_NAME, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success && data && type != None)
    return (char *)data;
  if (data) XFree(data);
  return NULL;
}

/* The window itself or a window inside it (a window manager's frame holds the client) that
 * has a title; with want, one whose title contains it. None: no such window. */
static Window Titled(Display *d, Window w, const char *want, int depth) {
  char *title = Title(d, w);
  if (title) {
    const int hit = !want || strstr(title, want) != NULL;
    XFree(title);
    if (hit) return w;
  }
  if (depth == 0) return None;
  Window root, parent, *children = NULL, found = None;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return None;
  for (unsigned int i = 0; i < n && found == None; ++i) found = Titled(d, children[i], want, depth - 1);
  if (children) XFree(children);
  return found;
}

static void PressReturn(Display *d, Window w) {
  XKeyEvent e;
  memset(&e, 0, sizeof e);
  e.display = d;
  e.window = w;
  e.root = DefaultRootWindow(d);
  e.subwindow = None;
  e.time = CurrentTime;
  e.same_screen = True;
  e.keycode = XKeysymToKeycode(d, XK_Return);
  e.type = KeyPress;
  XSendEvent(d, w, True, KeyPressMask, (XEvent *)&e);
  e.type = KeyRelease;
  XSendEvent(d, w, True, KeyReleaseMask, (XEvent *)&e);
  XFlush(d);
}

/* Whether a mapped top-level window (or frame) is the one waited for; answers the others. */
static int Awaited(Display *d, Window w, const char *title, int answer) {
  XSync(d, False);
  if (!title || Titled(d, w, title, 2) != None) return 1;
  if (answer) {
    Window client = Titled(d, w, NULL, 2);
    if (client != None) PressReturn(d, client);
  }
  return 0;
}

int main(int argc, char **argv) {
  const char *title = NULL;
  int answer = 0, first = 1;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (strcmp(argv[first], "--title") == 0 && first + 1 < argc)
      title = argv[++first];
    else if (strcmp(argv[first], "--answer") == 0)
      answer = 1;
    else
      break;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: first_window [--title TITLE] [--answer] COMMAND [ARG...]\n");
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
    execvp(argv[first], argv + first);
    perror(argv[first]);
    _exit(127);
  }
  int mapped = 0, status = 0;
  while (!mapped) {
    while (!mapped && XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == MapNotify && !e.xmap.override_redirect)
        mapped = Awaited(display, e.xmap.window, title, answer);
    }
    if (mapped) break;
    if (waitpid(child, &status, WNOHANG) == child) {
      fprintf(stderr, "first_window: %s ended before showing %s\n", argv[first], title ? title : "a window");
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
