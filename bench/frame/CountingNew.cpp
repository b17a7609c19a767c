// The tests' counting operator new, so a benchmark counts what a test of the
// same frames counts.
#include "bench/frame/CountingNew.h"

#include "tests/common/CountingNew.h"

long bench::Allocations() {
    return counting_new::g_allocations.load(std::memory_order_relaxed);
}
