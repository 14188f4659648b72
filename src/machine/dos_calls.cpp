// The palmtop's names for the DOS services, each forwarding to the machine's DOS.
#include "machine/dos_calls.h"

#include "machine/machine.h"

namespace {
// Free functions that pass their arguments unchanged to the one Dos object of the machine, fetched
// anew through D() on each call. State such as the current drive and each drive's directory
// therefore lives in that object and is shared by all callers, and nothing is kept here. DosGetEnv
// alone bypasses it and asks the machine's settings.
Dos& D() { return TheMachine().DosDrives(); }
}

DosFile* DosFopen(const char* path, const char* mode) { return D().Fopen(path, mode); }
DosFile* DosFopenReplace(const char* path, const char* mode, uint32_t maxBytes)
{
    return D().FopenReplace(path, mode, maxBytes);
}
DosFile* DosFopenBounded(const char* path, const char* mode, uint32_t maxBytes)
{
    return D().FopenBounded(path, mode, maxBytes);
}
char* DosFgets(char* buffer, int size, DosFile* file) { return D().Fgets(buffer, size, file); }
size_t DosFread(void* buffer, size_t size, size_t count, DosFile* file) { return D().Fread(buffer, size, count, file); }
size_t DosFwrite(const void* buffer, size_t size, size_t count, DosFile* file) { return D().Fwrite(buffer, size, count, file); }
int DosFputs(const char* text, DosFile* file) { return D().Fputs(text, file); }
int DosFclose(DosFile* file) { return D().Fclose(file); }
int DosRename(const char* oldPath, const char* newPath) { return D().Rename(oldPath, newPath); }
int DosRemove(const char* path) { return D().Remove(path); }

uint8_t DosGetCurrentDrive() { return D().GetCurrentDrive(); }
// Counts drives from 0 for A. A drive that is not mapped leaves the current one selected, and the
// caller gets no error.
void DosSelectDrive(uint8_t drive) { D().SelectDrive(drive); }
int16_t DosChangeDir(const char* path) { return D().ChangeDir(path); }
// Counts drives from 1 for A, with 0 for the current one, so the number given to DosSelectDrive
// needs 1 added here.
int16_t DosGetCurrentDir(uint8_t drive, char* path64) { return D().GetCurrentDir(drive, path64); }
int16_t DosGetAttributes(const char* path, uint16_t* attr) { return D().GetAttributes(path, attr); }
int16_t DosFindFirst(const char* mask, uint16_t attrMask, DosFindData* find) { return D().FindFirst(mask, attrMask, find); }
int16_t DosFindNext(DosFindData* find) { return D().FindNext(find); }
int16_t DosGetLastError() { return D().LastError(); }
CritErrVector DosGetCritErrVector() { return D().GetCritErrVector(); }
void DosSetCritErrVector(CritErrVector vector) { D().SetCritErrVector(vector); }
// DOS programs see the environment the user gave Envtune.
const char* DosGetEnv(const char* name) { return TheMachine().GetSettings().Environment(name); }
