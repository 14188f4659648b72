#include "keys/keys.h"

#include <cstdlib>

#include "gfx/display.h"
#include "gfx/graph.h"
#include "machine/machine.h"
#include "machine/settings/exit_status.h"

const uint16_t FKeyCodes[10] = {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00,
                                0x4000, 0x4100, 0x4200, 0x4300, 0x4400};

namespace {
constexpr int kStackSize = 10;
const uint16_t* injected[kStackSize];
int16_t top = -1;

// Standard PC scan codes of the letter keys, A to Z.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
}  // namespace

void ResetKeys() { top = -1; }

void PushKeys(const uint16_t* keys)
{
    // A full stack is a programming error that no dialog can recover from.
    if (top == kStackSize - 1)
        ExitWith(ExitStatus::InternalFailure);
    injected[++top] = keys;
}

int16_t KeyReady()
{
    for (int16_t i = top; i >= 0; --i) {
        if (*injected[i] != 0)
            return 1;
    }
    // The palmtop's own status function (11h) knows the extended keys; a PC's is 01h.
    Keyboard& bios = TheMachine().Keys();
    return (machineType != 0 ? bios.KeyWaiting11() : bios.KeyWaiting01()) ? 1 : 0;
}

uint16_t GetKey()
{
    while (top >= 0) {
        uint16_t key = *injected[top]++;
        if (key != 0)
            return key;
        --top;
    }
    Keyboard& bios = TheMachine().Keys();
    uint16_t key = machineType != 0 ? bios.ReadKey10() : bios.ReadKey00();
    // Whatever ran while the program waited may have changed the service's settings.
    ApplyGraphState();
    return key;
}

uint16_t AltKeyCode(int ch)
{
    if (ch >= 'a' && ch <= 'z')
        ch -= 'a' - 'A';
    if (ch == '0')
        return 0x8100;
    if (ch >= '1' && ch <= '9')
        return static_cast<uint16_t>((ch - '1' + 0x78) << 8);
    if (ch >= 'A' && ch <= 'Z')
        return static_cast<uint16_t>(kLetterScan[ch - 'A'] << 8);
    return 0;
}
