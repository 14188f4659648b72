// A test item kind that answers as each test needs and logs every message it gets.
#pragma once
#include <cstdint>
#include <string>

#include "dialog/dialog.h"

// The log: one entry a message, "<letter><index>", separated by blanks.
//   I0:1 init (a)    D0 draw (D0! without a window)    T0:1=5 set (subop=value)
//   K0:000D key      S0 set focus                      F0 kill focus
//   G0:1 get (subop) X0 destroy
extern std::string probeLog;

struct Probe {
    // 'y' takes the focus and ignores keys; 'n' refuses the focus; 'k' takes the focus and
    // keeps it; 'b' a button: presses on Enter and Space; 'e' an edit field: uses characters.
    char kind = 'y';
    int16_t init = 1;
    int16_t draw = 1;
    int16_t destroy = 1;
    int16_t setResult = 1;
    uint16_t usedKey = 0;       // one more key it answers with KEY_USED
    uint16_t changedKey = 0;    // a key it answers with KEY_CHANGED
    int16_t value = 0;          // last value of set sub-operation 1
};

// item->data points to a Probe.
int16_t IhProbe(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item);
