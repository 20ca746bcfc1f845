#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Only the thread that started counting is counted (as an audio thread is): the message loop's
// and other helpers' threads of the process may allocate meanwhile.
thread_local bool counting = false;
std::atomic<int> allocations { 0 };

void note() noexcept
{
    if (counting)
        allocations.fetch_add (1);
}

// JUCE's HeapBlock (and with it AudioBuffer) allocates through malloc, not operator new, so
// malloc, calloc and realloc are counted too, forwarded to glibc's own allocator. The address
// sanitiser brings its own malloc; there only operator new is counted.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool countsMalloc = false;
#else
constexpr bool countsMalloc = true;
#endif

void* allocate (std::size_t size)
{
    if (! countsMalloc)
        note();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

#if ! defined(__SANITIZE_ADDRESS__)
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    note();
    return __libc_realloc (p, size);
}
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (! countsMalloc)
        note();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t& t) noexcept { return operator new (size, t); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace mavelo::test
{
bool mallocCounted() noexcept { return countsMalloc; }

void startCountingAllocations() noexcept
{
    allocations.store (0);
    counting = true;
}

int stopCountingAllocations() noexcept
{
    counting = false;
    return allocations.load();
}
} // namespace mavelo::test
