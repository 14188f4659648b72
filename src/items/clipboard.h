// The edit field's side of the palmtop's system clipboard.
#pragma once
#include <cstdint>

int16_t ClipboardPresent();
void ClipboardCopy(const char* text);
void ClipboardPaste(char* dest, uint16_t max);
int16_t ClipboardCall(uint16_t function, ...);
