// A console shows the program's UTF-8 lines in its own code page (437 in most of the world),
// so a standard stream that is a console gets them as wide text: the stream's descriptor is a
// pipe, and a thread of ours writes what comes through it with WriteConsoleW. A stream that is
// redirected keeps its UTF-8 bytes as they are.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/windows/wide.h"
#include "os/windows/window_program.h"

namespace os::windows {

namespace {

struct ConsoleStream {
    int fd;
    DWORD which;
    HANDLE console = nullptr;
    HANDLE reader = nullptr;   // the pipe's end the thread reads
    HANDLE thread = nullptr;
};
ConsoleStream streams[] = {{1, STD_OUTPUT_HANDLE}, {2, STD_ERROR_HANDLE}};

// The longest start of the bytes that ends on a whole UTF-8 character.
size_t WholeCharacters(const std::string& bytes)
{
    size_t end = bytes.size(), back = 0;
    while (back < 4 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == end)
        return end;
    const unsigned char lead = static_cast<unsigned char>(bytes[end - 1 - back]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > back + 1 ? end - 1 - back : end;
}

DWORD WINAPI Copy(void* argument)
{
    ConsoleStream& s = *static_cast<ConsoleStream*>(argument);
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(s.reader, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        const size_t whole = WholeCharacters(pending);
        const std::wstring text = Wide(pending.substr(0, whole));
        pending.erase(0, whole);
        DWORD written = 0;
        for (size_t at = 0; at < text.size(); at += written)
            if (!WriteConsoleW(s.console, text.data() + at, static_cast<DWORD>(text.size() - at), &written, nullptr) ||
                written == 0)
                break;
    }
    return 0;
}

// At the end of the program: what is still in the C library's buffers goes through the pipe,
// and the thread has written all of it before the process goes.
void Drain()
{
    for (ConsoleStream& s : streams) {
        if (!s.thread)
            continue;
        std::fflush(s.fd == 1 ? stdout : stderr);
        _close(s.fd);
        WaitForSingleObject(s.thread, 5000);
    }
}

bool Redirect(ConsoleStream& s)
{
    DWORD mode;
    HANDLE given = GetStdHandle(s.which);
    if (!GetConsoleMode(given, &mode))
        return false;
    // A handle of our own: moving the descriptor onto the pipe closes the one it had.
    if (!DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), &s.console, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return false;
    HANDLE writer = nullptr;
    if (!CreatePipe(&s.reader, &writer, nullptr, 0))
        return false;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_TEXT | _O_WRONLY);
    if (fd < 0 || _dup2(fd, s.fd) != 0) {
        CloseHandle(s.reader);
        fd < 0 ? static_cast<void>(CloseHandle(writer)) : static_cast<void>(_close(fd));
        return false;
    }
    _close(fd);
    // The system's own handle stays the console: child programs write there themselves, and
    // the streams are still known as a console.
    SetStdHandle(s.which, s.console);
    s.thread = CreateThread(nullptr, 0, Copy, &s, 0, nullptr);
    return s.thread != nullptr;
}

}  // namespace

void StartConsoleText()
{
    bool any = false;
    for (ConsoleStream& s : streams)
        any = Redirect(s) || any;
    if (any)
        std::atexit(Drain);
}

}  // namespace os::windows
