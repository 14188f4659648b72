// The machine and a small drive tree that the fuzz targets run against, made once a process.
#pragma once
#include <string>

#include "machine/machine.h"

struct FuzzWorld {
    Machine machine;
    std::string base;      // holds the drive folders and the canary outside them
    std::string driveC;    // C:, with _DAT, a few files and a subdirectory
    std::string driveA;    // A:, a removable drive whose folder is missing
    std::string outside;   // must never be read or written through DOS
};

FuzzWorld& World();
// Every file below base that is not where DOS may write, with its bytes: must stay the same.
std::string OutsideSnapshot();
