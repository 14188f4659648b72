/*
 * Every request goes through one retry loop, which asks the failure hook whenever the C allocator
 * gives null and tries again for as long as the hook answers non-zero. The hook and the test
 * seam's counters are static state shared by all the wrappers. The default hook ends the program,
 * so a caller sees null only under a hook that answers 0.
 */
#include "sys/mem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machine/settings/exit_status.h"
#include "sys/fatal.h"

namespace {
MemFailHookFn failHook = OrbMemFail;

long failAt = 0;     // 0: the seam is off
long failCount = 0;
long attempts = 0;

// One attempt of the standard allocator, or a simulated failure for the tests.
bool SimulatedFailure()
{
    // With MemFailAfter(3, 2) attempts 1 and 2 pass, 3 and 4 fail, and 5 passes and switches the
    // seam off. Retries after the hook count as attempts too.
    if (failAt == 0)
        return false;
    ++attempts;
    if (attempts < failAt)
        return false;
    if (failCount < 0)
        return true;
    if (attempts < failAt + failCount)
        return true;
    failAt = 0;
    return false;
}

template <typename Try>
auto Retry(uint16_t size, Try attempt) -> decltype(attempt())
{
    for (;;) {
        if (!SimulatedFailure()) {
            if (auto block = attempt())
                return block;
        }
        if (!failHook(size))
            return nullptr;
    }
}
}  // namespace

void* MemAlloc(uint16_t size)
{
    // A zero-byte request still gets a block of its own, as the palmtop's allocator gives.
    return Retry(size, [&] { return std::malloc(size ? size : 1); });
}

void* MemRealloc(void* block, uint16_t size)
{
    // A failed realloc leaves the old block as it was, so a retry can pass it again.
    return Retry(size, [&] { return std::realloc(block, size ? size : 1); });
}

void* MemReallocPointers(void* block, uint16_t count)
{
    const size_t bytes = count ? size_t{count} * sizeof(void*) : 1;
    // For 40,000 pointers the palmtop's size would be 80,000 bytes, so the hook is told 65,535,
    // the most its parameter holds.
    return Retry(static_cast<uint16_t>(std::min(count * 2u, 0xFFFFu)), [&] { return std::realloc(block, bytes); });
}

char* MemStrDup(const char* text)
{
    size_t n = std::strlen(text) + 1;
    return Retry(static_cast<uint16_t>(n), [&]() -> char* {
        char* copy = static_cast<char*>(std::malloc(n));
        if (copy)
            std::memcpy(copy, text, n);
        return copy;
    });
}

void MemFree(void* block)
{
    if (block)
        std::free(block);
}

MemFailHookFn SetMemFailHook(MemFailHookFn hook)
{
    MemFailHookFn old = failHook;
    failHook = hook;
    return old;
}

int16_t OrbMemFail(uint16_t)
{
    FatalError("OrbMemFail: Out of memory !", StatusCode(ExitStatus::OutOfMemory));
}

void MemFailAfter(long n, long count)
{
    failAt = n;
    failCount = count;
    attempts = 0;
}
