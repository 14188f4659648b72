// The window program (envtunew.exe, the Start menu's) has no console, so nobody would see its
// standard streams: what the program writes there is kept in files of its own and shown in one
// message box when it ends. After a save the box names the files written and offers to show
// NOTE.ENV in its folder.
#include "os/windows/window_program.h"

#include "os/windows/wide.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace os::windows {

namespace {

struct KeptStream {
    int fd;
    DWORD which;
    HANDLE file = nullptr;   // our own handle on the file the stream writes
};
KeptStream kept[] = {{1, STD_OUTPUT_HANDLE}, {2, STD_ERROR_HANDLE}};
std::string shownFile;   // the file a save wrote, to show in its folder

// A handle the parent gave (a redirection) stays; only a stream with nowhere to go is kept.
bool Nowhere(DWORD which)
{
    HANDLE h = GetStdHandle(which);
    return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
}

bool Keep(KeptStream& s)
{
    wchar_t folder[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH)
        return false;
    const std::wstring path = std::wstring(folder, n) + L"envtune-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(s.fd) + L".txt";
    s.file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (s.file == INVALID_HANDLE_VALUE) {
        s.file = nullptr;
        return false;
    }
    HANDLE writer;
    if (!DuplicateHandle(GetCurrentProcess(), s.file, GetCurrentProcess(), &writer, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_TEXT | _O_WRONLY);
    if (fd < 0)
        return CloseHandle(writer), false;
    const bool moved = _dup2(fd, s.fd) == 0;
    _close(fd);
    // The C library (msvcrt) starts a program without a console with its streams on no
    // descriptor at all, and its freopen leaves such a stream alone: the stream is given its
    // descriptor as the library's own FILE record holds it.
    std::FILE* stream = s.fd == 1 ? stdout : stderr;
    if (moved && _fileno(stream) < 0)
        stream->_file = s.fd;
    return moved;
}

std::string ReadBack(const KeptStream& s)
{
    std::string text;
    if (!s.file)
        return text;
    LARGE_INTEGER start{};
    SetFilePointerEx(s.file, start, nullptr, FILE_BEGIN);
    char buffer[4096];
    DWORD got = 0;
    while (text.size() < (1u << 20) && ReadFile(s.file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    // A screenshot on standard output (shot=-) is no text to show.
    return text.find('\0') == std::string::npos ? text : std::string();
}

// The lines without the program's name before each (the box is titled with it), and whether
// each only tells what was read and written.
std::string Shown(const std::string& text, bool* onlyNews)
{
    const std::string prefix = "envtune: ";
    std::string out;
    *onlyNews = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(prefix, 0) == 0)
            line.erase(0, prefix.size());
        if (line.empty())
            continue;
        *onlyNews = *onlyNews && (line.rfind("wrote ", 0) == 0 || line.rfind("read ", 0) == 0);
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

std::wstring WindowsPath(const std::string& path)
{
    std::wstring w = Wide(path);
    for (wchar_t& c : w)
        if (c == L'/')
            c = L'\\';
    return w;
}

void ShowInFolder(const std::string& file)
{
    const std::wstring arguments = L"/select,\"" + WindowsPath(file) + L"\"";
    ShellExecuteW(nullptr, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
}

void ShowWhatWasWritten()
{
    std::fflush(stdout);
    std::fflush(stderr);
    bool onlyNews = true;
    std::string text = Shown(ReadBack(kept[0]) + ReadBack(kept[1]), &onlyNews);
    if (text.empty())
        return;
    UINT flags = MB_SETFOREGROUND | (onlyNews ? MB_ICONINFORMATION : MB_ICONWARNING);
    if (!shownFile.empty()) {
        const size_t slash = shownFile.find_last_of("/\\");
        text += "\n\nShow " + shownFile.substr(slash == std::string::npos ? 0 : slash + 1) + " in its folder?";
        flags |= MB_YESNO;
    }
    if (MessageBoxW(nullptr, Wide(text).c_str(), L"Envtune", flags) == IDYES)
        ShowInFolder(shownFile);
}

}  // namespace

bool IsWindowProgram()
{
    static const bool window = [] {
        const auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
    }();
    return window;
}

void StartWindowProgramStreams()
{
    bool any = false;
    for (KeptStream& s : kept)
        any = (Nowhere(s.which) && Keep(s)) || any;
    if (any)
        std::atexit(ShowWhatWasWritten);
}

void OfferToShowFile(const std::string& path) { shownFile = path; }

}  // namespace os::windows
