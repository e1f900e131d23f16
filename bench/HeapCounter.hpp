#pragma once
// Counts the heap held by C++ allocations and how many were made, for benchmarks that report a
// peak or allocations per frame. It replaces the
// global operator new and delete, so include it in one source file of a benchmark program only.
// What libraries take with malloc themselves (libzip, curl, OpenSSL) is not counted.
#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace heapcount {

inline std::atomic<std::size_t> now{0};       // bytes held
inline std::atomic<std::size_t> peak{0};      // most bytes held since the last PeakSince began
inline std::atomic<long long> allocations{0}; // calls of operator new so far

inline void* counted(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t held = now += malloc_usable_size(p);
    std::size_t most = peak.load();
    while (held > most && !peak.compare_exchange_weak(most, held)) {
    }
    return p;
}

inline void uncounted(void* p) {
    if (!p) return;
    now -= malloc_usable_size(p);
    std::free(p);
}

// The peak above what was held when it was made.
class PeakSince {
public:
    PeakSince() : before_(now.load()) { peak = before_; }
    std::size_t bytes() const { return peak.load() - before_; }

private:
    std::size_t before_;
};

} // namespace heapcount

void* operator new(std::size_t size) { return heapcount::counted(size); }
void* operator new[](std::size_t size) { return heapcount::counted(size); }
void operator delete(void* p) noexcept { heapcount::uncounted(p); }
void operator delete[](void* p) noexcept { heapcount::uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { heapcount::uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { heapcount::uncounted(p); }
