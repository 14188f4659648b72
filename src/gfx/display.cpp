#include "gfx/display.h"

#include "gfx/graph.h"
#include "machine/dos_calls.h"
#include "machine/machine.h"

int16_t machineType = 0;
int16_t ResidentStarted = 0;

namespace {
// The resident program is looked up afresh each time: the environment may name another one.
void RunResidentProgram()
{
    if (const char* path = DosGetEnv("CGAGRAPH"))
        TheMachine().RunProgram(path);
}
}  // namespace

void ResetDisplayState()
{
    machineType = 0;
    ResidentStarted = 0;
}

int16_t GraphicsPresent()
{
    // The font lookup doubles as the probe: a low word of 8 means present.
    return (TheMachine().Graphics().FontLookup(FONT_10X11) & 0xFFFF) == 8 ? 1 : 0;
}

int16_t GraphicsMode()
{
    if (!GraphicsPresent())
        return 0;
    TheMachine().Graphics().SetMode(0x06);
    return 1;
}

uint16_t TextMode()
{
    if (!GraphicsPresent())
        return 0;
    return TheMachine().Graphics().SetMode(0x03);
}

int16_t MachineType()
{
    Identification id = TheMachine().Identify();
    if (id.bx != 0x4850)
        return 0;
    if (id.cx == 0x0101)
        return 95;
    // Only the high byte of dx counts: 0x0100 gives 200, 0x00FF gives 100.
    if (id.cx == 0x0102)
        return (id.dx >> 8) != 0 ? 200 : 100;
    return 0;
}

int16_t GraphicsInit(int16_t enter)
{
    if (enter && !GraphicsPresent()) {
        if (DosGetEnv("CGAGRAPH")) {
            RunResidentProgram();
            ResidentStarted = 1;
        }
    }
    // Set before the mode switch, so it is filled in even when that fails.
    machineType = MachineType();
    if (enter && !GraphicsMode())
        return 0;
    SetColor(1);
    SetRule(0);
    SetLineStyle(0xFFFF);
    SetFont(FONT_10X11);
    SetPos(0, 0);
    return 1;
}

void GraphicsExit(int16_t leave)
{
    if (leave)
        TextMode();
    if (ResidentStarted == 1)
        RunResidentProgram();
}
