/* The simulated station at scale: for station files of 10 to 100,000 multimeters and for
 * the largest file the simulator accepts (plain, with every value an alias, and with one
 * resource's faults list filling it, which is refused), the time and peak RSS of loading it (libvisasim.so's first viOpenDefaultRM and a search of it, in a
 * process of its own), against a station of one resource; with a display, also build/dmm's
 * start-up to its main panel against bare_window's. Then the memory a long-lived client
 * keeps: RSS growth over 1,000 searches of 100,000 resources and over many opens.
 * Usage: station_scale BUILD_DIR [LARGEST_BYTES [OPENS]]  (defaults: the simulator's size
 * limit, 64 MiB, and 10,000,000 opens) */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/visa/visa.h"

typedef ViStatus (*OpenDefaultRM)(ViSession *);
typedef ViStatus (*FindRsrc)(ViSession, ViConstString, ViFindList *, ViUInt32 *, ViChar *);
typedef ViStatus (*Open)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession *);
typedef ViStatus (*Close)(ViObject);

static const char *build;
static char dir[] = "/tmp/station-scale-XXXXXX";

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

static long RssKiB(void) {
  FILE *f = fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f == NULL || fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  if (f) fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/* A station of n multimeters, or, with limit > 0, of as many minimal entries as fit in limit
 * bytes: plain (alias 0), with every number an alias of one anchor (1), multimeters whose
 * 16 command faults are an alias of the first one's (2), or one resource whose faults list
 * fills the file with flow maps of 32 one-letter keys (3) or with scalars (4), which the
 * simulator refuses. Aliases count as the text they repeat, as the simulator counts them: a
 * scalar's length and 2. Returns the path. */
static const char *WriteStation(const char *name, long n, long limit, int alias) {
  static char path[256];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE *f = fopen(path, "w");
  if (f == NULL) {
    perror(path);
    exit(1);
  }
  static const char fault[] = "{command: \"READ?\", kind: error}";
  const long fault_repeat = 2 + 16 * (2 + (7 + 2) + (5 + 2) + (4 + 2) + (5 + 2) + 2) + 2;
  long size = fprintf(f, "resources:\n"), repeated = 0;
  for (long i = 0; limit > 0 || i < n; ++i) {
    char entry[1024];
    int len;
    long repeats = 0;
    if (limit > 0 && alias >= 3 && i == 0) {
      len = snprintf(entry, sizeof entry, "- descriptor: VXI0::1::INSTR\n  slot: 1\n  mainframe_la: 0\n  la: 1\n"
                                          "  model_code: 1\n  faults:%s\n", alias == 4 ? " [" : "");
    } else if (limit > 0 && alias == 3) {
      static const char keys[] = "abcdefghijklmnopqrstuvwxyzABCDEF";
      len = snprintf(entry, sizeof entry, "  - {");
      for (int k = 0; k < 32; ++k) len += snprintf(entry + len, sizeof entry - len, "%s%c", k ? "," : "", keys[k]);
      len += snprintf(entry + len, sizeof entry - len, "}\n");
    } else if (limit > 0 && alias == 4) {
      len = 0;
      for (int k = 0; k < 400; ++k) len += snprintf(entry + len, sizeof entry - len, "1,");
      entry[len++] = '\n';
      entry[len] = '\0';
    } else if (limit > 0 && alias == 1) {
      len = snprintf(entry, sizeof entry,
                     i ? "- {descriptor: VXI%ld::%ld, slot: *z, mainframe_la: *z, la: *z, model_code: *z}\n"
                       : "- {descriptor: VXI%ld::%ld, slot: &z 1, mainframe_la: *z, la: *z, model_code: *z}\n",
                     i / 256, i % 256);
      repeats = 4 * 3;
    } else if (limit > 0 && alias == 2 && i == 0) {
      len = snprintf(entry, sizeof entry, "- {descriptor: VXI0::1::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324, device: dmm, faults: &f [");
      for (int k = 0; k < 16; ++k) len += snprintf(entry + len, sizeof entry - len, "%s%s", k ? ", " : "", fault);
      len += snprintf(entry + len, sizeof entry - len, "]}\n");
    } else if (limit > 0 && alias == 2) {
      len = snprintf(entry, sizeof entry,
                     "- {descriptor: VXI%ld::%ld::INSTR, slot: 1, mainframe_la: 0, la: 1, model_code: 324, device: dmm, faults: *f}\n",
                     i / 250, i % 250 + 1);
      repeats = fault_repeat;
    } else if (limit > 0) {
      len = snprintf(entry, sizeof entry, "- {descriptor: VXI%ld::%ld, slot: 1, mainframe_la: 0, la: 1, model_code: 1}\n", i / 256,
                     i % 256);
    } else {
      len = snprintf(entry, sizeof entry,
                     "  - {descriptor: VXI%ld::%ld::INSTR, slot: %ld, mainframe_la: 0, la: %ld, model_code: 324, device: dmm}\n",
                     i / 250, i % 250 + 1, i % 12 + 1, i % 250 + 1);
    }
    if (limit > 0 && size + len + repeated + repeats + (alias == 4 ? 2 : 0) > limit) break;
    fputs(entry, f);
    size += len;
    repeated += repeats;
  }
  if (alias == 4) fputs("1]\n", f);
  fclose(f);
  return path;
}

static void *Visa(const char *name) {
  static void *lib;
  if (lib == NULL) {
    char path[512];
    snprintf(path, sizeof path, "%s/libvisasim.so", build);
    lib = dlopen(path, RTLD_NOW);
    if (lib == NULL) {
      fprintf(stderr, "station_scale: %s\n", dlerror());
      exit(1);
    }
  }
  return dlsym(lib, name);
}

/* In a child: loads the station and searches it; prints the seconds and the count. */
static void LoadChild(const char *station) {
  setenv("DMM_STATION", station, 1);
  double t0 = Now();
  ViSession rm;
  ViFindList list;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];
  ViStatus st = ((OpenDefaultRM)Visa("viOpenDefaultRM"))(&rm);
  if (st == VI_SUCCESS) st = ((FindRsrc)Visa("viFindRsrc"))(rm, "?*", &list, &count, desc);
  printf("%.3f %u %d\n", Now() - t0, (unsigned)count, (int)st);
  fflush(stdout);
  _exit(st == VI_SUCCESS ? 0 : 1);
}

/* Runs a command, or LoadChild, with its output read back; peak RSS of it and its children. */
static int Measure(const char *station, char *const argv[], char *out, size_t size, long *peak_kib) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  fflush(stdout);  /* or the child writes what this process buffered into the pipe */
  pid_t child = fork();
  if (child == 0) {
    dup2(pipefd[1], 1);
    close(pipefd[0]);
    if (argv == NULL) LoadChild(station);
    if (station) setenv("DMM_STATION", station, 1);
    execv(argv[0], argv);
    _exit(127);
  }
  close(pipefd[1]);
  ssize_t n = read(pipefd[0], out, size - 1);
  out[n > 0 ? n : 0] = '\0';
  close(pipefd[0]);
  int status;
  struct rusage use;
  wait4(child, &status, 0, &use);
  *peak_kib = use.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static void LoadRow(const char *label, const char *station, double yard_s, long yard_kib) {
  char out[128];
  long kib;
  int rc = Measure(station, NULL, out, sizeof out, &kib);
  double s = 0;
  unsigned count = 0;
  int st = 0;
  sscanf(out, "%lf %u %d", &s, &count, &st);
  /* A refused file's time and memory count as much as a loaded one's. */
  char resources[16];
  snprintf(resources, sizeof resources, rc == 0 ? "%u" : "refused", count);
  printf("%-24s %9s %10.3f %8.1f %10.1f %+9.1f\n", label, resources, s, yard_s > 0 ? s / yard_s : 1.0, kib / 1024.0,
         (kib - yard_kib) / 1024.0);
}

/* A program's start-up to its main panel (bare_window's look-alike) with the station, through
 * first_window; a question or the selection panel shown before it is answered at once. */
static double StartUp(const char *program, const char *station, long *kib) {
  char first[512], prog[512], out[64], title[] = "Мультиметр", answer[] = "--answer", titled[] = "--title";
  snprintf(first, sizeof first, "%s/first_window", build);
  snprintf(prog, sizeof prog, "%s/%s", build, program);
  char *argv[] = {first, titled, title, answer, prog, NULL};
  if (Measure(station, argv, out, sizeof out, kib) != 0) return -1;
  return atof(out) / 1000.0;
}

static int CompareDoubles(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double Median(double *v, int n) {
  qsort(v, n, sizeof v[0], CompareDoubles);
  return v[n / 2];
}

/* RSS growth of this process over 1,000 searches of a 100,000-resource station, then over
 * many opens and closes of one resource, each after a warm-up of the same. */
static void LongLivedClient(long opens) {
  const char *station = WriteStation("client.yaml", 100000, 0, 0);
  setenv("DMM_STATION", station, 1);
  ViSession rm, vi;
  ViFindList list;
  ViUInt32 count;
  char desc[VI_FIND_BUFLEN];
  if (((OpenDefaultRM)Visa("viOpenDefaultRM"))(&rm) != VI_SUCCESS) {
    printf("long-lived client: the station does not load\n");
    return;
  }
  FindRsrc find = (FindRsrc)Visa("viFindRsrc");
  Open open = (Open)Visa("viOpen");
  Close close_ = (Close)Visa("viClose");
  for (int i = 0; i < 10; ++i)
    if (find(rm, "?*", &list, &count, desc) == VI_SUCCESS) close_(list);
  long before = RssKiB();
  double t0 = Now();
  for (int i = 0; i < 1000; ++i)
    if (find(rm, "?*", &list, &count, desc) == VI_SUCCESS) close_(list);
  printf("1,000 searches of %u resources: %+.1f MiB RSS (%.1f s)\n", (unsigned)count, (RssKiB() - before) / 1024.0,
         Now() - t0);
  for (int i = 0; i < 1000; ++i)
    if (open(rm, "VXI0::1::INSTR", VI_NO_LOCK, 0, &vi) == VI_SUCCESS) close_(vi);
  before = RssKiB();
  t0 = Now();
  for (long i = 0; i < opens; ++i)
    if (open(rm, "VXI0::1::INSTR", VI_NO_LOCK, 0, &vi) == VI_SUCCESS) close_(vi);
  printf("%ld opens and closes: %+.1f MiB RSS (%.1f s)\n", opens, (RssKiB() - before) / 1024.0, Now() - t0);
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: station_scale BUILD_DIR [LARGEST_BYTES [OPENS]]\n");
    return 2;
  }
  build = argv[1];
  long largest = argc > 2 ? atol(argv[2]) : 64L << 20;
  long opens = argc > 3 ? atol(argv[3]) : 10000000L;
  if (mkdtemp(dir) == NULL) {
    perror(dir);
    return 1;
  }

  printf("== Loading the station (viOpenDefaultRM and a search), one process each\n");
  printf("%-24s %9s %10s %8s %10s %9s\n", "station", "resources", "seconds", "ratio", "peak MiB", "added");
  char out[128];
  long yard_kib;
  const char *one = WriteStation("one.yaml", 1, 0, 0);
  Measure(one, NULL, out, sizeof out, &yard_kib);
  double yard_s = atof(out);
  printf("%-24s %9u %10.3f %8.1f %10.1f %+9.1f\n", "1 (yardstick)", 1u, yard_s, 1.0, yard_kib / 1024.0, 0.0);
  const long counts[] = {10, 300, 1000, 10000, 100000};
  for (size_t i = 0; i < sizeof counts / sizeof counts[0]; ++i) {
    char name[64], label[64];
    snprintf(name, sizeof name, "n%ld.yaml", counts[i]);
    snprintf(label, sizeof label, "%ld multimeters", counts[i]);
    LoadRow(label, WriteStation(name, counts[i], 0, 0), yard_s, yard_kib);
  }
  char label[64];
  snprintf(label, sizeof label, "largest (%ld B)", largest);
  LoadRow(label, WriteStation("largest.yaml", 0, largest, 0), yard_s, yard_kib);
  LoadRow("largest, number aliases", WriteStation("aliases.yaml", 0, largest, 1), yard_s, yard_kib);
  LoadRow("largest, fault aliases", WriteStation("faults.yaml", 0, largest, 2), yard_s, yard_kib);
  LoadRow("largest, fault maps", WriteStation("fault-maps.yaml", 0, largest, 3), yard_s, yard_kib);
  LoadRow("largest, fault scalars", WriteStation("fault-scalars.yaml", 0, largest, 4), yard_s, yard_kib);

  char first[512];
  snprintf(first, sizeof first, "%s/first_window", build);
  if (getenv("DISPLAY") != NULL && access(first, X_OK) == 0) {
    /* Rounds of bare_window and build/dmm with each station in turn, so that the machine's
     * load falls on all alike; medians of the times and of each round's ratio. */
    enum { ROUNDS = 11, STATIONS = 4 };
    const long startup[STATIONS] = {1, 300, 10000, 100000};
    const char *paths[STATIONS];
    static char names[STATIONS][256];
    for (int k = 0; k < STATIONS; ++k) {
      char name[64];
      snprintf(name, sizeof name, "n%ld.yaml", startup[k]);
      snprintf(names[k], sizeof names[k], "%s", WriteStation(name, startup[k], 0, 0));
      paths[k] = names[k];
    }
    double bare[ROUNDS], secs[STATIONS][ROUNDS], ratio[STATIONS][ROUNDS];
    long bare_kib = 0, kib[STATIONS] = {0};
    for (int r = 0; r < ROUNDS; ++r) {
      bare[r] = StartUp("bare_window", NULL, &bare_kib);
      for (int k = 0; k < STATIONS; ++k) {
        secs[k][r] = StartUp("dmm", paths[k], &kib[k]);
        ratio[k][r] = secs[k][r] / bare[r];
      }
    }
    printf("\n== build/dmm's start-up to its main panel (first_window), medians of %d rounds\n", ROUNDS);
    printf("%-24s %10.3f s %8s %8.1f MiB\n", "bare_window", Median(bare, ROUNDS), "1.00 x", bare_kib / 1024.0);
    for (int k = 0; k < STATIONS; ++k)
      printf("%-17ld dmm %10.3f s %6.2f x %8.1f MiB\n", startup[k], Median(secs[k], ROUNDS), Median(ratio[k], ROUNDS),
             kib[k] / 1024.0);
  }

  printf("\n== A long-lived client (this process)\n");
  fflush(stdout);
  LongLivedClient(opens);
  char cmd[300];
  snprintf(cmd, sizeof cmd, "rm -rf %s", dir);
  return system(cmd) == 0 ? 0 : 1;
}
