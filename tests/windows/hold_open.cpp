// Another program holding a file open, as an editor or a backup tool does: "share" opens it
// sharing everything, "deny" lets nobody else write it or delete it. Writes READY when it has
// the file and closes it when RELEASE exists.
// Usage: hold_open.exe share|deny FILE READY RELEASE
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::wstring Wide(const char* utf8)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const bool share = std::strcmp(argv[1], "share") == 0;
    const DWORD mode = share ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    HANDLE h = CreateFileW(Wide(argv[2]).c_str(), GENERIC_READ, mode, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_open: cannot open %s (%lu)\n", argv[2], GetLastError());
        return 1;
    }
    HANDLE ready = CreateFileW(Wide(argv[3]).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(ready);
    for (int i = 0; i < 600 && GetFileAttributesW(Wide(argv[4]).c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    CloseHandle(h);
    return 0;
}
