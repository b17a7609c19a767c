#pragma once
// Replaces the global operator new of a test program with one that counts,
// for the tests that a warm loop never touches the heap. Include it from one
// source file of the program only: it defines the operators.
#include <atomic>
#include <cstdlib>
#include <new>

namespace counting_new {
inline std::atomic<long> g_allocations{0};
}  // namespace counting_new

void* operator new(std::size_t n) {
    ++counting_new::g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
