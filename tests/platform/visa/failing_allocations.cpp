// An operator new that fails on request, for the whole test program and the libraries it loads.
#include "tests/platform/visa/failing_allocations.h"

#include <cstdlib>
#include <new>

std::atomic<bool> failing_allocations{false};
std::atomic<long> failing_allocation{-1};

void *operator new(std::size_t size) {
  bool fails = failing_allocations;
  long left = failing_allocation;
  while (left >= 0 && !failing_allocation.compare_exchange_weak(left, left - 1)) {
  }
  fails = fails || left == 0;
  void *p = fails ? nullptr : std::malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
