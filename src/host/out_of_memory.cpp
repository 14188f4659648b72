#include "host/out_of_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "os/streams.h"
#include "sys/mem.h"

namespace {

// Room for the exit path (the terminal's restore, the kept lines), given back when it is needed.
void* reserve = nullptr;
constexpr size_t kReserveBytes = 256 * 1024;

void OutOfMemory()
{
    static bool once = false;
    if (once) {
        // The exit path itself ran out: the message, and no more allocations.
        static const char kMessage[] = "Fatal error: OrbMemFail: Out of memory !\n";
        os::WriteDescriptor(2, kMessage, sizeof kMessage - 1);
        std::_Exit(99);
    }
    once = true;
    std::free(reserve);
    reserve = nullptr;
    OrbMemFail(0);
}

}  // namespace

void EndRunsOutOfMemoryAsThePalmtopDoes()
{
    reserve = std::malloc(kReserveBytes);
    std::set_new_handler(OutOfMemory);
}
