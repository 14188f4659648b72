#include "sys/critguard.h"

#include "machine/dos_calls.h"

namespace {
// The handler DOS or the shell had in place before the first installation; null while nothing
// is saved.
CritErrVector savedVector = nullptr;
}

int16_t CritErrGuard(int16_t mode)
{
    if (!savedVector && mode != 0)
        savedVector = DosGetCritErrVector();
    if (mode == 1) {
        DosSetCritErrVector(CritErrHandler);
        return 0;
    }
    if (mode == 0) {
        if (savedVector) {
            DosSetCritErrVector(savedVector);
            savedVector = nullptr;
        }
        return 0;
    }
    return 1;
}

uint8_t CritErrHandler(uint8_t ah, uint16_t)
{
    return (ah & CRIT_AH_FAIL) ? CRIT_FAIL : CRIT_IGNORE;
}
