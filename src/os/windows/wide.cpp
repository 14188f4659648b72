#include "os/windows/wide.h"

#include <cerrno>

namespace os::windows {

std::wstring Wide(const std::string& utf8)
{
    // The conversion call treats a length of zero as an error, so empty text is answered first.
    if (utf8.empty())
        return std::wstring();
    // The first call only measures and the second fills. With the length given, no closing null is
    // counted: "é" is two bytes in and n is 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& utf16)
{
    if (utf16.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring WidePath(const std::string& path)
{
    std::wstring w = Wide(path);
    for (wchar_t& c : w)
        if (c == L'/')
            c = L'\\';
    // Past MAX_PATH (248 for a folder) the plain form fails unless the system allows long paths
    // (a registry setting, beside the manifest's longPathAware): the \\?\ form works on every
    // system, for a full path with nothing left to resolve.
    constexpr size_t kShortest = MAX_PATH - 12;
    if (w.size() < kShortest || w.rfind(L"\\\\?\\", 0) == 0)
        return w;
    std::wstring full(GetFullPathNameW(w.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(full.empty() ? 0 : GetFullPathNameW(w.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    if (full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\.\\", 0) != 0 && full.rfind(L"\\\\?\\", 0) != 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return w;
}

int ErrnoOf(DWORD error)
{
    switch (error) {
    // A malformed name, a missing drive and an unreachable server all count as a path that leads
    // nowhere.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    // Another program holds the file open without sharing it: the one case EBUSY stands for here.
    case ERROR_SHARING_VIOLATION:
    // Lock tests for this code itself and answers EWOULDBLOCK; from a read or write it becomes
    // EBUSY.
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    // Any code not listed becomes EIO, and the caller no longer sees which it was.
    default:
        return EIO;
    }
}

}  // namespace os::windows
