// Another program holding a file open, as an editor or a backup tool does: "share" opens it
// sharing everything, "deny" lets nobody else write it or delete it; or another run saving into
// a folder: "lock" takes the folder's save lock through the seam. Writes READY when it has the
// file or the lock and lets go when RELEASE exists.
// Usage: hold_open.exe share|deny|lock FILE-OR-FOLDER READY RELEASE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "os/file.h"
#include "os/windows/wide.h"

using os::windows::Wide;

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    os::Handle folder = os::kNoHandle;
    if (std::strcmp(argv[1], "lock") == 0 && (os::OpenFolder(argv[2], &folder) != 0 || os::Lock(folder, false) != 0)) {
        std::fprintf(stderr, "hold_open: cannot lock the folder %s\n", argv[2]);
        return 1;
    }
    const bool share = std::strcmp(argv[1], "share") == 0;
    const DWORD mode = share ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    HANDLE h = folder != os::kNoHandle ? nullptr
                                       : CreateFileW(Wide(argv[2]).c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_open: cannot open %s (%lu)\n", argv[2], GetLastError());
        return 1;
    }
    HANDLE ready = CreateFileW(Wide(argv[3]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(ready);
    for (int i = 0; i < 600 && GetFileAttributesW(Wide(argv[4]).c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    if (h)
        CloseHandle(h);
    if (folder != os::kNoHandle)
        os::Close(folder);
    return 0;
}
