// Any bytes as a configuration file: the store loads them, answers lookups and frees them.
#include <cstdint>
#include <fstream>

#include "config/config.h"
#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorld& w = World();
    std::ofstream(w.driveC + "/ENVTUNE.CFG", std::ios::binary).write(reinterpret_cast<const char*>(data), size);
    ReadConfig("C:\\ENVTUNE.EXE");
    for (ConfigEntry* e = firstEntry; e; e = e->next)
        GetConfigString(e->section, e->key, nullptr);
    GetConfigString("Settings", "PageLength", "60");
    SetConfigInt("Settings", "PageLength", -5);
    FreeConfig();
    return 0;
}
