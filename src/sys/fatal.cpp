#include "sys/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "machine/machine.h"

[[noreturn]] void FatalError(const char* message, int16_t code)
{
    GraphicsService& gfx = TheMachine().Graphics();
    // The same presence test as display start-up: AX = 8 for the 10 x 11 font.
    if ((gfx.FontLookup(0x0A0B) & 0xFFFF) == 8)
        gfx.SetMode(0x03);
    std::fprintf(stderr, "Fatal error: %s\n", message);
    std::exit(code);
}
