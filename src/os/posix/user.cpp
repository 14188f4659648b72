#include "os/user.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/file.h"

std::string AccountHomeFolder()
{
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    // A long entry (a directory service's) wants a larger buffer than the system's hint.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? std::string(found->pw_dir) : std::string();
}

// The user's pictures folder as the desktop names it: XDG_PICTURES_DIR in user-dirs.dirs
// ("$HOME/Pictures" or an absolute path), else ~/Pictures where it exists.
namespace {
bool IsFolder(const std::string& path)
{
    os::FileInfo info;
    return !path.empty() && os::PathInfo(path, true, &info) == 0 && info.kind == os::Kind::Folder;
}

// The value of XDG_PICTURES_DIR in the file, $HOME expanded; empty where it names none.
std::string Configured(const std::string& file, const std::string& home)
{
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return std::string();
    const std::string key = "XDG_PICTURES_DIR=\"";
    std::string value;
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
        std::string text = line;
        if (text.rfind(key, 0) != 0)
            continue;
        const size_t end = text.find('"', key.size());
        value = end == std::string::npos ? std::string() : text.substr(key.size(), end - key.size());
    }
    std::fclose(f);
    if (value.rfind("$HOME", 0) == 0)
        value = home + value.substr(5);
    // A pictures folder set to the home folder itself is none (xdg-user-dirs's way of saying so).
    return value.empty() || value[0] != '/' || value == home || value == home + "/" ? std::string() : value;
}
}  // namespace

std::string PicturesFolder()
{
    const char* homeSetting = std::getenv("HOME");
    if (!homeSetting || homeSetting[0] != '/')
        return std::string();
    const std::string home = homeSetting;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string dirs = (config && config[0] == '/' ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    const std::string configured = Configured(dirs, home);
    if (IsFolder(configured))
        return configured;
    return IsFolder(home + "/Pictures") ? home + "/Pictures" : std::string();
}
