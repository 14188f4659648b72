/*
 * Starts another program and waits for it to end, and tells where this program lies and what its
 * environment holds. Text from the system is turned into UTF-8 on the way out.
 */
#include "os/process.h"

#include <cstdlib>
#include <cwchar>

#include "os/folder.h"
#include "os/windows/wide.h"

namespace os {

int RunProgram(const std::string& path, bool outputToError)
{
    // The program's name as its one argument, quoted as Windows programs split their command line.
    std::wstring commandLine = L"\"" + windows::WidePath(path) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    // The three handles below are used only with this flag, and the child gets them because
    // CreateProcessW is told to inherit.
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(outputToError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer, not a
    // constant.
    if (!CreateProcessW(windows::WidePath(path).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &start, &child))
        return -1;
    CloseHandle(child.hThread);
    DWORD status = 0;
    bool waited = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    // A crash ends with a code such as 0xC0000005, far above 255, and gives -1 like a failed
    // start; an exit code of 3 gives 3.
    return waited && status <= 255 ? static_cast<int>(status) : -1;
}

std::string ProgramPath()
{
    wchar_t buffer[32768];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 32768);
    if (n == 0 || n >= 32768)
        return std::string();
    return MachinePath(windows::Narrow(std::wstring(buffer, n)));
}

std::map<std::string, std::string> Environment()
{
    std::map<std::string, std::string> variables;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block)
        return variables;
    // Entries lie end to end, each closed by a null, and an empty one ends the block.
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        // Names such as "=C:" (a drive's current folder) start with their equals sign.
        const wchar_t* equals = std::wcschr(entry + 1, L'=');
        if (equals)
            variables.emplace(windows::Narrow(std::wstring(entry, static_cast<size_t>(equals - entry))), windows::Narrow(equals + 1));
    }
    FreeEnvironmentStringsW(block);
    return variables;
}

bool HasDesktop() { return true; }

}  // namespace os
