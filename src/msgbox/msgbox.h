// The generic message box and the Yes/No question built on it.
#pragma once
#include <cstdint>

int16_t MessageBox(const char* title, const char* format, char* input, const char* buttons, ...);
int16_t AskYesNo(const char* question);
int16_t SplitBar(char** pieces, char* text, int16_t max);

// The one record every box runs in, for a look at a box while it is open.
struct Dialog;
Dialog* MessageBoxDialog();
