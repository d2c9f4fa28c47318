// The test program's operator new, which fails while failing_allocations is set: what the
// loader and the simulator make of a std::bad_alloc. In a file of its own, so that no
// delete is inlined into code that cannot see where its pointer came from.
#pragma once
#include <atomic>

extern std::atomic<bool> failing_allocations;
