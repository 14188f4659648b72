#include "fuzz/fuzz_world.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/dos_calls.h"

namespace fs = std::filesystem;

namespace {
void Put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void Remove()
{
    std::error_code ignored;
    fs::remove_all(World().base, ignored);
}
}  // namespace

FuzzWorld& World()
{
    static FuzzWorld* world = [] {
        auto* w = new FuzzWorld;
        // Saves end in fsync, and listings and renames come with every key stream: in memory
        // they cost the fuzzers nothing, on a disk they wait for it.
        std::string pattern = (access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/envtune-fuzz-XXXXXX");
        if (!mkdtemp(pattern.data()))
            std::abort();
        w->base = pattern;
        w->driveC = w->base + "/c";
        w->driveA = w->base + "/a-missing";
        w->outside = w->base + "/outside";
        fs::create_directories(w->driveC + "/_DAT/SUB");
        fs::create_directories(w->outside);
        Put(w->driveC + "/_DAT/NOTES.NDB", "notes");
        Put(w->driveC + "/_DAT/Other.ndb", "other");
        Put(w->driveC + "/README.TXT", "readme");
        // A folder and a file named outside ASCII, which DOS sees in the palmtop's code page.
        fs::create_directories(w->driveC + "/M\xC3\xBCll");
        Put(w->driveC + "/M\xC3\xBCll/\xC3\x9C" "ber.txt", "uber");
        Put(w->outside + "/CANARY.TXT", "CANARY-OUTSIDE");
        Put(w->base + "/CANARY.TXT", "CANARY-OUTSIDE");
        InstallMachine(&w->machine);
        w->machine.DosDrives().MapDrive('C', w->driveC);
        w->machine.DosDrives().MapDrive('A', w->driveA, true);
        // A drive that is not ready answers Fail at once, without the prompt.
        DosSetCritErrVector([](uint8_t, uint16_t) -> uint8_t { return CRIT_FAIL; });
        std::atexit(Remove);
        return w;
    }();
    return *world;
}

std::string OutsideSnapshot()
{
    std::ostringstream out;
    for (const auto& e : fs::recursive_directory_iterator(World().base)) {
        std::string p = e.path().string();
        if (p.rfind(World().driveC, 0) == 0)
            continue;
        out << p << "\n";
        if (e.is_regular_file())
            out << std::ifstream(p, std::ios::binary).rdbuf() << "\n";
    }
    return out.str();
}
