#pragma once
// Replaces the global operator new of a test program with one that counts,
// for the tests that a warm loop never touches the heap. Include it from one
// source file of the program only: it defines the operators. Every form is
// replaced (plain, array, nothrow), so what one form allocates another frees
// safely, the sanitizers' checks included.
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// Once these operators are inlined, GCC pairs the free() below with the
// operator new it sees at the call site and warns; both sides are malloc's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace counting_new {
inline std::atomic<long> g_allocations{0};
// When set, only this thread's allocations count (a test's frame thread).
inline std::atomic<std::thread::id> g_onlyThread{};

inline void* Allocate(std::size_t n) noexcept {
    const std::thread::id only = g_onlyThread.load(std::memory_order_relaxed);
    if (only == std::thread::id() || only == std::this_thread::get_id())
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
}  // namespace counting_new

void* operator new(std::size_t n) {
    if (void* p = counting_new::Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return counting_new::Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return counting_new::Allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
