#include "os/user.h"

#include <cstdlib>

#include "os/folder.h"
#include "os/windows/wide.h"

// The profile folder Windows gives every account (C:\Users\NAME).
std::string AccountHomeFolder()
{
    if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile)
        return os::MachinePath(os::windows::Narrow(profile));
    return std::string();
}
