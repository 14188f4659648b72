#include "items/clipboard.h"

#include <cstdarg>
#include <cstring>

// The one path from the items to the machine: interrupt 7Eh.
#include "machine/devices/clipboard.h"
#include "machine/machine.h"

namespace {
char kOwnerName[] = "IhEdit";
char kTextFormat[] = "TEXT";

// A far pointer as the service takes it off the stack.
void* Far(const void* p) { return const_cast<void*>(p); }

// Each function's arguments, taken in the order the service finds them on the stack.
int ArgumentCount(uint16_t function, bool* pointers)
{
    switch (function) {
    case CLIP_OWNER:
    case CLIP_FORMAT: pointers[0] = true; return 1;
    case CLIP_WRITE: pointers[0] = true; return 2;
    case CLIP_READ_SIZE: pointers[0] = pointers[1] = pointers[2] = true; return 3;
    case CLIP_READ_DATA: pointers[2] = true; return 4;
    default: return 0;
    }
}
}  // namespace

int16_t ClipboardPresent() { return TheMachine().Clipboard() ? 1 : 0; }

int16_t ClipboardCall(unsigned function, ...)
{
    ClipboardArg args[4];
    bool pointers[4] = {};
    const int count = ArgumentCount(static_cast<uint16_t>(function), pointers);
    va_list ap;
    va_start(ap, function);
    for (int i = 0; i < count; ++i) {
        if (pointers[i])
            args[i].pointer = va_arg(ap, void*);
        else
            args[i].word = static_cast<uint16_t>(va_arg(ap, int));
    }
    va_end(ap);
    ClipboardService* service = TheMachine().Clipboard();
    // Without the service nothing answers the interrupt: AX comes back as it went in.
    return static_cast<int16_t>(service ? service->Dispatch(static_cast<uint16_t>(function), args) : function);
}

void ClipboardCopy(const char* text)
{
    if (!ClipboardPresent())
        return;
    // A clipboard that will not open is someone else's for now: the exchange is abandoned.
    if (ClipboardCall(CLIP_OPEN) != 0)
        return;
    if (ClipboardCall(CLIP_OWNER, Far(kOwnerName)) == 0) {
        ClipboardCall(CLIP_FORMAT, Far(kTextFormat));
        ClipboardCall(CLIP_WRITE, Far(text), static_cast<int>(std::strlen(text)));
        ClipboardCall(CLIP_END);
    }
    ClipboardCall(CLIP_CLOSE);
}

void ClipboardPaste(char* dest, uint16_t max)
{
    if (!ClipboardPresent())
        return;
    if (ClipboardCall(CLIP_OPEN) != 0)
        return;
    uint16_t handle = 0;
    uint16_t length = 0;
    if (ClipboardCall(CLIP_READ_SIZE, Far(kTextFormat), Far(&handle), Far(&length)) == 0) {
        const uint16_t count = length < max ? length : max;
        ClipboardCall(CLIP_READ_DATA, static_cast<int>(handle), 0, Far(dest), static_cast<int>(count));
        dest[count] = '\0';
    }
    ClipboardCall(CLIP_CLOSE);
}
