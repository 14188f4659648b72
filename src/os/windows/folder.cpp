/*
 * Answers questions about folders and paths through the wide Windows calls. Paths go in through
 * WidePath, and the full paths that come back pass through Narrow and MachinePath, so callers see
 * UTF-8 with forward slashes.
 */
#include "os/folder.h"

#include <cstdlib>

#include "os/windows/wide.h"

namespace os {

using windows::WidePath;

int ListFolder(const std::string& path, const std::function<void(FolderEntry&&)>& each)
{
    std::vector<std::string> names;
    // All names are gathered before the first callback runs.
    if (int error = FolderNames(path, &names))
        return error;
    // Each looked at through its own handle: the listing's own record has no file identity and
    // describes a link rather than the file it leads to.
    for (std::string& name : names) {
        FolderEntry e{std::move(name), {}};
        PathInfo(path + "/" + e.name, true, &e.info);
        each(std::move(e));
    }
    return 0;
}

bool MayList(const std::string& path)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((WidePath(path) + L"\\*").c_str(), &found);
    // An empty drive root has no "." or ".." entry, so finding nothing there still means the
    // folder could be read.
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    FindClose(find);
    return true;
}

// Returns 0 or an errno value: EEXIST when the name is taken, ENOENT when a parent is missing.
int MakeFolder(const std::string& path)
{
    return CreateDirectoryW(WidePath(path).c_str(), nullptr) ? 0 : windows::LastErrno();
}

std::string NameAsStored(const std::string& folder, const std::string& name)
{
    WIN32_FIND_DATAW found;
    // The search ignores case but reports the name as the disk holds it: "note.env" may come back
    // as "NOTE.ENV".
    HANDLE find = FindFirstFileW(WidePath(folder + "/" + name).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return name;
    FindClose(find);
    return windows::Narrow(found.cFileName);
}

std::string CurrentFolder()
{
    wchar_t buffer[32768];
    DWORD n = GetCurrentDirectoryW(32768, buffer);
    // When the buffer is too small the call returns the size it needs, so a large n is a failure
    // too.
    if (n == 0 || n >= 32768)
        return std::string();
    std::string out = MachinePath(windows::Narrow(std::wstring(buffer, n)));
    if (out.size() > 3 && out.back() == '/')
        out.pop_back();
    return out;
}

bool IsAbsolutePath(const std::string& path)
{
    // "C:x" fails here because it depends on that drive's current folder.
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    const bool share = path.size() >= 2 && (path[0] == '/' || path[0] == '\\') && (path[1] == '/' || path[1] == '\\');
    return drive || share;
}

std::string MachinePath(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // "D:\Palmtop\" is the folder D:\Palmtop, whose files are joined on with a slash of their own.
    const size_t root = path.size() >= 2 && path[1] == ':' ? 3 : path.rfind("//", 0) == 0 ? 2 : 1;
    // The root's own slash must survive: "D:/Palmtop/" becomes "D:/Palmtop", but "D:/" stays,
    // since "D:" means the drive's current folder.
    while (path.size() > root && path.back() == '/')
        path.pop_back();
    return path;
}

std::string NativePath(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string SystemDataFolder()
{
    // A variable set to nothing counts as unset.
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local && *local)
        return MachinePath(windows::Narrow(local));
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile)
        return MachinePath(windows::Narrow(profile)) + "/AppData/Local";
    return std::string();
}

std::tm LocalTime(int64_t seconds)
{
    std::tm tm {};
    __time64_t t = seconds;
    _localtime64_s(&tm, &t);
    return tm;
}

}  // namespace os
