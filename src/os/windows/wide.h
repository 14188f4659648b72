// Inside the Windows implementation: the machine's UTF-8 paths and the system's UTF-16 ones,
// and the system's error codes in the C library's terms.
#pragma once
#include <windows.h>

#include <string>

namespace os::windows {

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
// A path for the wide calls: the machine's slashes as backslashes.
std::wstring WidePath(const std::string& path);
// GetLastError's code as errno names it.
int ErrnoOf(DWORD error);
inline int LastErrno() { return ErrnoOf(GetLastError()); }

}  // namespace os::windows
