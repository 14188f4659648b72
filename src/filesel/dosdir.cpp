#include "filesel/dosdir.h"

int16_t GetCurrentDrive() { return DosGetCurrentDrive(); }

void SetCurrentDrive(int16_t drive) { DosSelectDrive(static_cast<uint8_t>(drive)); }

void SetCurrentDir(const char* path) { DosChangeDir(path); }

void GetCurrentDir(int16_t drive, char* buffer)
{
    // DOS numbers drives from 1 here and leaves the drive letter and the root to the caller.
    const int16_t number = drive == -1 ? static_cast<int16_t>(GetCurrentDrive() + 1) : drive;
    // Drive 3 gives "C:\"; a current drive of 2, counted from 0, becomes the same 3.
    buffer[0] = static_cast<char>('A' + number - 1);
    buffer[1] = ':';
    buffer[2] = '\\';
    buffer[3] = '\0';
    DosGetCurrentDir(static_cast<uint8_t>(number), buffer + 3);
}

int16_t PathExists(const char* path)
{
    uint16_t attr = 0;
    // A result of 0 means success; the attributes themselves are dropped.
    return DosGetAttributes(path, &attr) == 0;
}
