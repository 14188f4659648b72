// A person at the window program's message box: waits for the box titled Envtune, prints its
// text (UTF-8, one line per line of the box), then presses a button. Status 1 when no box came.
// Usage: answer_box.exe ok|yes|no SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/windows/wide.h"

namespace {
using os::windows::Narrow;

BOOL CALLBACK PrintText(HWND child, LPARAM)
{
    wchar_t kind[32], text[4096];
    GetClassNameW(child, kind, 32);
    if (_wcsicmp(kind, L"Static") == 0 && GetWindowTextW(child, text, 4096) > 0)
        std::printf("%s\n", Narrow(text).c_str());
    return TRUE;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int button = std::strcmp(argv[1], "yes") == 0 ? IDYES : std::strcmp(argv[1], "no") == 0 ? IDNO : IDOK;
    HWND box = nullptr;
    for (int i = 0; i < std::atoi(argv[2]) * 10 && !box; ++i) {
        box = FindWindowW(L"#32770", L"Envtune");
        if (!box)
            Sleep(100);
    }
    if (!box)
        return 1;
    Sleep(300);   // seen on the screen before it goes
    EnumChildWindows(box, PrintText, 0);
    std::fflush(stdout);
    HWND pressed = GetDlgItem(box, button);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(pressed));
    return 0;
}
