// The test program's operator new, which fails while failing_allocations is set, or once at
// the allocation failing_allocation counts down to: what the loader, the simulator and the
// driver make of a std::bad_alloc. In a file of its own, so that no delete is inlined into
// code that cannot see where its pointer came from.
#pragma once
#include <atomic>

extern std::atomic<bool> failing_allocations;
// How many allocations succeed before the one that fails; below 0, none is counted. It is
// below 0 again once that allocation has failed.
extern std::atomic<long> failing_allocation;
