// The page's program: the machine with C: on the browser's own file system (kept across
// visits), the web front end, and the program run again each time it ends, so the page stays
// usable after a save.
#include <cstdio>
#include <string>

#include "app/settings.h"
#include "frontend/web/web_frontend.h"
#include "machine/dos/dos.h"
#include "machine/notes/host_notes.h"
#include "machine/machine.h"
#include "os/file.h"
#include "os/folder.h"

// The page's side (web_library.js).
extern "C" {
void envtune_run_started();
// The run's host notes, one a line ("wrote /c/_DAT/note.env"); it sleeps while the drive is
// written back to the browser's storage.
void envtune_run_ended(const char* notes);
}

namespace {

// Where the page mounts the browser's stored drive before the program starts.
constexpr const char* DRIVE_C = "/c";

// A drive that has nothing on it is new (a first visit or a reset): it gets an empty _DAT
// folder, as the native default drive does the first time.
void MakeFirstUseFolders()
{
    std::vector<std::string> names;
    if (os::FolderNames(DRIVE_C, &names) == 0 && names.empty())
        os::MakeFolder(std::string(DRIVE_C) + "/_DAT");
}

}  // namespace

int main()
{
    Machine machine(Profile::Lx100);
    machine.DosDrives().MapDrive('C', DRIVE_C);
    MakeFirstUseFolders();
    InstallMachine(&machine);
    // The program's file is not on a drive, so it reads its values from C:\ENVTUNE.CFG.
    std::string argument0 = machine.DosDrives().Argument0("/envtune.wasm");
    WebFrontend frontend(machine);
    for (;;) {
        machine.DosDrives().SetStartDirectory("/");
        machine.Keys().Clear();   // keys typed after the end were meant for the run that ended
        envtune_run_started();
        char* dosArgv[] = {argument0.data(), nullptr};
        ProgramMain(1, dosArgv);
        // The page offers NOTE.ENV only when the program wrote it, which the notes tell.
        std::string notes;
        for (const std::string& line : TakeHostNotes()) {
            std::fprintf(stderr, "envtune: %s\n", line.c_str());
            notes += line + "\n";
        }
        envtune_run_ended(notes.c_str());
    }
}
