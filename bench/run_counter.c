/* Preloaded into build/dmm by bench/xvfb-cyclic.sh: counts the readings the program takes
 * (vxm_read_Q) and the frames it paints (QBackingStore::beginPaint, where each frame makes
 * its round trip to the X server) into the file RUN_COUNTER_FILE names, with the time the
 * last reading began (CLOCK_MONOTONIC, ns): three 64-bit numbers the script reads while the
 * program runs. The time makes a rate exact: at 20 ms a reading, two seconds hold only 100
 * readings, and counting whole ones alone would err by 1 %. The program itself is not changed.
 * Its children (Qt starts dbus-launch) neither load it nor open the file: both variables
 * leave the environment when it loads. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

struct Counts {
  uint64_t readings;
  uint64_t frames;
  uint64_t lastReadingNs;  /* when the last reading counted began */
};

static struct Counts unshared;             /* when no file is named */
static struct Counts *counts = &unshared;  /* the shared counters */

/* Takes every entry naming this library out of LD_PRELOAD (blank- or colon-separated). */
static void UnloadForChildren(void) {
  const char *preload = getenv("LD_PRELOAD");
  if (!preload) return;
  char *kept = strdup(preload);
  if (!kept) return;
  char *out = kept;
  for (const char *p = preload; *p;) {
    size_t n = strcspn(p, " :");
    const int ours = n >= 17 && memcmp(p + n - 17, "librun_counter.so", 17) == 0;
    if (n > 0 && !ours) {
      if (out != kept) *out++ = ':';
      memmove(out, p, n);
      out += n;
    }
    p += n;
    p += strspn(p, " :");
  }
  *out = '\0';
  if (*kept)
    setenv("LD_PRELOAD", kept, 1);
  else
    unsetenv("LD_PRELOAD");
  free(kept);
}

__attribute__((constructor)) static void OpenCounters(void) {
  UnloadForChildren();
  const char *named = getenv("RUN_COUNTER_FILE");
  if (!named || !*named) return;
  char path[4096];
  snprintf(path, sizeof path, "%s", named);
  unsetenv("RUN_COUNTER_FILE");
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, sizeof *counts) != 0) {
    perror(path);
    exit(2);
  }
  void *shared = mmap(NULL, sizeof *counts, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (shared == MAP_FAILED) {
    perror(path);
    exit(2);
  }
  counts = shared;
}

/* The next definition of a symbol, the one this library stands in front of. */
static void *Next(const char *name) {
  void *f = dlsym(RTLD_NEXT, name);
  if (!f) {
    fprintf(stderr, "run_counter: %s not found\n", name);
    abort();
  }
  return f;
}

int32_t vxm_read_Q(uint32_t vi, int32_t *overloaded, double *reading) {
  static int32_t (*next)(uint32_t, int32_t *, double *);
  if (!next) next = (int32_t(*)(uint32_t, int32_t *, double *))Next("vxm_read_Q");
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  __atomic_store_n(&counts->lastReadingNs, (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec, __ATOMIC_RELAXED);
  __atomic_add_fetch(&counts->readings, 1, __ATOMIC_RELEASE);
  return next(vi, overloaded, reading);
}

/* void QBackingStore::beginPaint(const QRegion &) */
void _ZN13QBackingStore10beginPaintERK7QRegion(void *store, const void *region) {
  static void (*next)(void *, const void *);
  if (!next) next = (void (*)(void *, const void *))Next("_ZN13QBackingStore10beginPaintERK7QRegion");
  __atomic_add_fetch(&counts->frames, 1, __ATOMIC_RELAXED);
  next(store, region);
}
