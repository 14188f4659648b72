// A person at a page of the installer: waits for the window titled TITLE that shows HEADING,
// prints its visible controls (class, enabled or disabled, text on one line), then clicks the buttons
// named, in turn, printing the controls again after each. Status 1 when no such page came.
// Usage: installer_page.exe TITLE HEADING SECONDS [BUTTON_TEXT]...
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/windows/wide.h"

namespace {
using os::windows::Narrow;
using os::windows::Wide;

std::wstring Text(HWND window)
{
    // Asked of the control itself: GetWindowText gives another process's rich edit control's
    // caption, not its text.
    std::wstring text(1 << 16, L'\0');
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        5000, &length);
    text.resize(static_cast<size_t>(length));
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n' || c == L'\t')
            c = L' ';
    return text;
}

struct Search {
    std::wstring title, heading, button;
    HWND found = nullptr;
};

BOOL CALLBACK HasText(HWND child, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (!IsWindowVisible(child) || Text(child) != search->heading)
        return TRUE;
    search->found = child;
    return FALSE;
}

BOOL CALLBACK IsPage(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    if (Text(window) != search->title)
        return TRUE;
    Search inner{search->title, search->heading, {}};
    EnumChildWindows(window, HasText, reinterpret_cast<LPARAM>(&inner));
    if (!inner.found)
        return TRUE;
    search->found = window;
    return FALSE;
}

BOOL CALLBACK Print(HWND child, LPARAM)
{
    if (!IsWindowVisible(child))
        return TRUE;   // a control a condition hides
    wchar_t kind[64];
    GetClassNameW(child, kind, 64);
    std::printf("%s\t%s\t%s\n", Narrow(kind).c_str(), IsWindowEnabled(child) ? "enabled" : "disabled",
                Narrow(Text(child)).c_str());
    return TRUE;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    Search search{Wide(argv[1]), Wide(argv[2]), {}};
    for (int i = 0; i < std::atoi(argv[3]) * 10 && !search.found; ++i) {
        EnumWindows(IsPage, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(100);
    }
    if (!search.found)
        return 1;
    HWND page = search.found;
    Sleep(300);   // seen on the screen before anything is clicked
    EnumChildWindows(page, Print, 0);
    for (int a = 4; a < argc; ++a) {
        Search button{{}, Wide(argv[a]), {}};
        EnumChildWindows(page, HasText, reinterpret_cast<LPARAM>(&button));
        std::printf("-- click %s\n", argv[a]);
        std::fflush(stdout);
        if (!button.found)
            return 1;
        // As a mouse click does: nothing on a disabled button.
        if (IsWindowEnabled(button.found))
            SendMessageW(button.found, BM_CLICK, 0, 0);
        Sleep(300);
        if (IsWindow(page))
            EnumChildWindows(page, Print, 0);
    }
    std::fflush(stdout);
    return 0;
}
