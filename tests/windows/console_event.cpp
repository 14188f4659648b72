// The temporaries' clean-up on a console event, as a save sees it: the file is registered,
// then Ctrl+C (or Ctrl+Break) reaches the process. With "held" the event comes while the
// signals are held and the hold ends a moment later, as a write in place would. The handler
// must remove the file and let the event end the process; status 9 means it did not.
// Usage: console_event.exe ctrl-c|ctrl-break|held FILE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "os/file.h"
#include "os/signals.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string path = argv[2];
    const bool held = std::strcmp(argv[1], "held") == 0;
    const DWORD event = std::strcmp(argv[1], "ctrl-break") == 0 ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    // A console of its own where none was inherited (pipes all round), as a double-clicked
    // console program gets; Ctrl+C reaches only processes that have not turned it off.
    if (!GetConsoleWindow() && !AttachConsole(ATTACH_PARENT_PROCESS))
        AllocConsole();
    SetConsoleCtrlHandler(nullptr, FALSE);
    os::Handle h;
    if (held)
        os::HoldSignals();
    int slot = os::AddTemporary(path);
    if (slot < 0 || os::CreateExclusive(path, 0666, &h) != 0)
        return 1;
    size_t written = 0;
    os::Write(h, "partial", 7, &written);
    if (!GenerateConsoleCtrlEvent(event, 0)) {
        std::fprintf(stderr, "console_event: no console event (%lu)\n", GetLastError());
        return 3;
    }
    Sleep(held ? 300 : 2000);
    if (held) {
        // The file must still be there while held.
        os::FileInfo info;
        if (os::PathInfo(path, true, &info) != 0)
            return 4;
        os::ReleaseSignals();
        Sleep(2000);
    }
    return 9;
}
