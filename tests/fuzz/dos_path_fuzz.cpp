// Any bytes as a DOS path: no call reaches a host file outside the drive folders, and none
// faults.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_world.h"
#include "machine/dos_calls.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "dos path: %s\n", what);
        std::abort();
    }
}

// Both canary files begin with the word searched for, so the first 63 bytes are enough; the zeroed
// last byte ends the string for strstr.
void ReadThrough(const char* path)
{
    if (DosFile* f = DosFopen(path, "rb")) {
        char buffer[64] = {};
        size_t n = DosFread(buffer, 1, sizeof buffer - 1, f);
        Check(n < sizeof buffer, "read past the buffer");
        Check(std::strstr(buffer, "CANARY") == nullptr, "read a file outside the drives");
        DosFclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Taken once, before the first path is tried, so every later input is compared with the same
    // state.
    static const std::string before = (World(), OutsideSnapshot());
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.substr(0, path.find('\0'));
    const char* p = path.c_str();

    uint16_t attr = 0;
    DosGetAttributes(p, &attr);
    ReadThrough(p);
    DosFindData find;
    // The count stops a listing that does not end; 8 + 1 + 3 gives the 12 characters allowed.
    for (int16_t r = DosFindFirst(p, DOSATTR_DIRECTORY, &find), n = 0; r == 0 && n < 64; r = DosFindNext(&find), ++n)
        Check(std::strlen(find.name) <= 12, "a found name longer than 8.3");
    if (DosChangeDir(p) == 0) {
        char cwd[80];
        // A filler without zero bytes means that a terminator found was written by the call.
        std::memset(cwd, 0x55, sizeof cwd);
        DosGetCurrentDir(0, cwd);
        Check(std::memchr(cwd, 0, 64) != nullptr, "current directory past 64 bytes");
        ReadThrough("CANARY.TXT");
        // One canary lies directly above the folder of C:, where a ".." that climbed past the root
        // would find it.
        ReadThrough("..\\CANARY.TXT");
        DosChangeDir("\\");
    }
    if (DosFile* f = DosFopen(p, "wb")) {
        DosFwrite("x", 1, 1, f);
        DosFclose(f);
        DosRemove(p);
    }
    // The path is tried as the source of a rename, then as its target.
    DosRename(p, "C:\\RENAMED.TMP");
    DosRename("C:\\RENAMED.TMP", p);
    DosSelectDrive(2);
    Check(OutsideSnapshot() == before, "a host file outside the drives changed");
    return 0;
}
