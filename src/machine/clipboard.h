// The palmtop's system clipboard service (interrupt 7Eh, function group 47h), clips kept in
// memory. Present in the palmtop profiles, absent in the desktop profile.
#pragma once
#include <cstdint>

class ClipboardService {
public:
    ClipboardService();
    ~ClipboardService();
    // One call by function code; args are the call's stack words after the function code,
    // far pointers as two words (offset, segment) are passed here as native pointers.
    // (Filled in by the clipboard's implementation.)
};
