// The palmtop's names for the DOS services, each forwarding to the machine's DOS: what the
// program and its toolkit call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/dos/dos.h"

DosFile* DosFopen(const char* path, const char* mode);
// Holds the whole new text until the close, then puts it in the file's place (a temporary beside
// it, synced and renamed; else in place, never cut first); a save that fails leaves the old file
// as it was and is named after the run. Modes "w" and "wb". With maxBytes, a text larger than
// that (what its reader would refuse) is not written: the save fails and says so.
DosFile* DosFopenReplace(const char* path, const char* mode, uint32_t maxBytes = 0);
// Opens a file for reading only when it holds at most maxBytes, and reads no further than that
// should it grow or never end. A larger one is not opened (access denied); the user is told after
// the program ends, and no later open of this run writes to it, so that what could not be read
// is not replaced by what was not read.
DosFile* DosFopenBounded(const char* path, const char* mode, uint32_t maxBytes);
char* DosFgets(char* buffer, int size, DosFile* file);
size_t DosFread(void* buffer, size_t size, size_t count, DosFile* file);
size_t DosFwrite(const void* buffer, size_t size, size_t count, DosFile* file);
int DosFputs(const char* text, DosFile* file);
int DosFclose(DosFile* file);
int DosRename(const char* oldPath, const char* newPath);
int DosRemove(const char* path);

uint8_t DosGetCurrentDrive();
void DosSelectDrive(uint8_t drive);
int16_t DosChangeDir(const char* path);
int16_t DosGetCurrentDir(uint8_t drive, char* path64);
int16_t DosGetAttributes(const char* path, uint16_t* attr);
int16_t DosFindFirst(const char* mask, uint16_t attrMask, DosFindData* find);
int16_t DosFindNext(DosFindData* find);
int16_t DosGetLastError();
CritErrVector DosGetCritErrVector();
void DosSetCritErrVector(CritErrVector vector);
const char* DosGetEnv(const char* name);
