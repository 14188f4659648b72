// Load, write, load, write: the second file is the first byte for byte, and every key found
// answers the same after the round trip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "config/config.h"
#include "fuzz/fuzz_world.h"
#include "support/temp_drive.h"

namespace {

using Answers = std::map<std::pair<std::string, std::string>, std::string>;

std::string Slurp(const std::string& path) { return ReadHostFile(path); }

// A header whose name the reader cannot give back (white space inside the brackets, an "="
// in the name) turns into a text or key line by the file format's own rules, and the lines
// below it change section on the next load, where a text line that equals its new section's
// name is a header in turn. The round trip is compared only for files without such headers.
bool EverySectionHasItsHeader()
{
    for (ConfigEntry* e = firstEntry; e; e = e->next) {
        bool startsRun = !e->prev || std::strcmp(e->prev->section, e->section) != 0;
        if (startsRun && e->line != 0 && (e->key[0] || std::strcmp(e->value, e->section) != 0))
            return false;
    }
    return true;
}

Answers Lookups()
{
    Answers out;
    for (ConfigEntry* e = firstEntry; e; e = e->next)
        if (e->key[0])
            out[{e->section, e->key}] = GetConfigString(e->section, e->key, "(missing)");
    return out;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "round trip: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorld& w = World();
    const std::string file = w.driveC + "/RT.CFG";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), size);

    LoadConfigFile("C:\\RT.CFG");
    const bool headersKept = EverySectionHasItsHeader();
    bool clean = headersKept;
    Answers first = Lookups();
    Check(WriteConfig("C:\\RT.CFG") == 1, "first write failed");
    std::string written1 = Slurp(file);
    FreeConfig();

    LoadConfigFile("C:\\RT.CFG");
    clean = clean && EverySectionHasItsHeader();
    if (clean) {
        for (const auto& [where, value] : first) {
            const char* again = GetConfigString(where.first.c_str(), where.second.c_str(), "(missing)");
            Check(value == again, "a lookup changed");
        }
    }
    Check(WriteConfig("C:\\RT.CFG") == 1, "second write failed");
    Check(!headersKept || Slurp(file) == written1, "the second file differs from the first");
    FreeConfig();
    return 0;
}
