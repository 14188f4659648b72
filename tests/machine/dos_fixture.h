// A machine with a temporary C: drive, and small readers over the DOS streams.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "machine/dos_calls.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

class DosTest : public ::testing::Test {
protected:
    Dos& dos() { return machine->DosDrives(); }

    // The whole file as the DOS stream gives it, or "<error N>" with the DOS error.
    std::string ReadDos(const char* path, const char* mode = "rb")
    {
        DosFile* f = DosFopen(path, mode);
        if (!f)
            return "<error " + std::to_string(DosGetLastError()) + ">";
        std::string out;
        char buf[64];
        for (size_t n; (n = DosFread(buf, 1, sizeof buf, f)) > 0;)
            out.append(buf, n);
        DosFclose(f);
        return out;
    }

    int WriteDos(const char* path, const std::string& bytes, const char* mode = "wb")
    {
        DosFile* f = DosFopen(path, mode);
        if (!f)
            return -DosGetLastError();
        size_t n = DosFwrite(bytes.data(), 1, bytes.size(), f);
        return DosFclose(f) == 0 && n == bytes.size() ? 0 : -1;
    }

    ScopedMachine machine;
    TempDrive drive;
};
