// The edit field's side of the palmtop's system clipboard.
#pragma once
#include <cstdint>

int16_t ClipboardPresent();
void ClipboardCopy(const char* text);
// dest holds max + 1 bytes: the bytes read are followed by a terminator, so they are the whole
// text. Without a service, or when it refuses, dest is left as it was.
void ClipboardPaste(char* dest, uint16_t max);
// The arguments after the function code as the function takes them: 16-bit values as int,
// far pointers as void*.
// The function code is a full int: a named argument before "..." must not be promoted.
int16_t ClipboardCall(unsigned function, ...);
