/*
 * Starts a child program on this program's standard streams and waits for it, and handles the
 * process's own path, environment and desktop.
 */
#include "os/process.h"

#include <cstdlib>

#include "os/folder.h"
#include "os/windows/wide.h"

namespace os {

int RunProgram(const std::string& path, bool outputToError)
{
    // The program's name as its one argument, quoted as Windows programs split their command line.
    std::wstring commandLine = L"\"" + windows::WidePath(path) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(outputToError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into the command line, so it gets a buffer of its own. TRUE lets
    // the child inherit the standard handles set above.
    if (!CreateProcessW(windows::WidePath(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &start, &child))
        return -1;
    CloseHandle(child.hThread);
    DWORD status = 0;
    bool waited = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    // A crashed child ends with a large exception code such as 0xC0000005; anything above 255
    // therefore counts as no proper exit.
    return waited && status <= 255 ? static_cast<int>(status) : -1;
}

std::string ProgramPath()
{
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    // A path too long for the buffer is cut and n equals the buffer's size.
    if (n == 0 || n >= 32768)
        return std::string();
    return MachinePath(windows::Narrow(std::wstring(buffer, n)));
}

void SetEnvironment(const std::string& name, const std::string& value)
{
    // An empty value removes the variable.
    _wputenv_s(windows::Wide(name).c_str(), windows::Wide(value).c_str());
}

bool HasDesktop() { return true; }

}  // namespace os
