#include "os/user.h"

#include <cstdlib>

#include "os/folder.h"
#include "os/windows/wide.h"

#include <shlobj.h>

// The profile folder Windows gives every account (C:\Users\NAME).
std::string AccountHomeFolder()
{
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile)
        return os::MachinePath(os::windows::Narrow(profile));
    return std::string();
}

// The Pictures known folder of the user (C:\Users\NAME\Pictures, or where they moved it).
std::string PicturesFolder()
{
    wchar_t* path = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        folder = os::MachinePath(os::windows::Narrow(path));
    CoTaskMemFree(path);
    return folder;
}
