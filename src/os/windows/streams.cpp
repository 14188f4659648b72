#include "os/streams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "os/windows/wide.h"
#include "os/windows/window_program.h"

namespace os {

namespace {
// Before main, so that the program's first line already goes where it can be read.
const bool streamsStarted = [] {
    if (windows::IsWindowProgram())
        windows::StartWindowProgramStreams();
    else
        windows::StartConsoleText();
    return true;
}();
}  // namespace

// A console, not any character device: _isatty says yes to NUL too.
bool IsTerminal(int stream)
{
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    if (stream < 0 || stream > 2)
        return false;
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which[stream]), &mode) != 0;
}

void SetBinaryOutput()
{
    // Text already buffered goes out under the old mode before the switch.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

void WriteDescriptor(int fd, const char* bytes, size_t n)
{
    while (n > 0) {
        int w = _write(fd, bytes, static_cast<unsigned>(n));
        if (w <= 0)
            return;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace os

namespace {
int terminalFd = -1;   // standard error as it was
std::FILE* kept = nullptr;   // a temporary file that stands in for it meanwhile
volatile bool held = false;
}  // namespace

void HoldStandardError()
{
    if (held)
        return;
    if (!kept)
        kept = std::tmpfile();
    if (terminalFd < 0)
        terminalFd = _dup(2);
    std::fflush(stderr);
    if (!kept || terminalFd < 0 || _dup2(_fileno(kept), 2) != 0)
        return;
    // Set only once descriptor 2 has moved, so a failed hold leaves nothing to release.
    held = true;
}

void ReleaseStandardError()
{
    if (!held)
        return;
    held = false;
    // Buffered text must reach the temporary file before descriptor 2 moves back.
    std::fflush(stderr);
    _dup2(terminalFd, 2);
    const int fd = _fileno(kept);
    // Both descriptors share one file position, so this is the number of bytes kept.
    const long end = _lseek(fd, 0, SEEK_CUR);
    _lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (long at = 0; at < end;) {
        int n = _read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        os::WriteDescriptor(2, buf, static_cast<size_t>(n));
        at += n;
    }
    // Emptied and rewound, as the next hold uses the same file again.
    _chsize(fd, 0);
    _lseek(fd, 0, SEEK_SET);
}

bool StandardErrorHeld() { return held; }
