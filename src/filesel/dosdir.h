// The DOS directory calls the file selector makes, by the names it gives them.
#pragma once
#include <cstdint>

#include "machine/dos_calls.h"

int16_t GetCurrentDrive();                        // 19h: 0 = A
void SetCurrentDrive(int16_t drive);              // 0Eh: a drive that does not exist is ignored
void SetCurrentDir(const char* path);             // 3Bh: the result is not used
// 47h: "X:\" and the path DOS reports; drive -1 is the current drive, 1 = A.
void GetCurrentDir(int16_t drive, char* buffer);
int16_t PathExists(const char* path);             // 4300h answered without an error
