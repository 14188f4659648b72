// The drive map: host folders as drive letters, from the machine settings.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "machine/notes/host_notes.h"
#include "os/folder.h"
#include "os/user.h"

namespace {

std::string Absolute(const std::string& given)
{
    std::string path = os::MachinePath(given);
    if (os::IsAbsolutePath(path))
        return path;
    std::string cwd = os::CurrentFolder();
    return cwd.empty() ? path : cwd + "/" + path;
}

bool Exists(const std::string& path)
{
    os::FileInfo info;
    return os::PathInfo(path, true, &info) == 0;
}

// 0, or the host's error code for the folder that could not be made.
int MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        std::string prefix = path.substr(0, i);
        // "X:" of a Windows path is the drive itself, never a folder to make.
        if (Exists(prefix) || (prefix.size() == 2 && prefix[1] == ':'))
            continue;
        if (int error = os::MakeFolder(prefix))
            return error;
    }
    return 0;
}

// C: under $XDG_DATA_HOME (or ~/.local/share), or where the system keeps programs' data
// (%LOCALAPPDATA%\Envtune\C), made with an empty _DAT folder the first time. Without HOME the
// account's own home folder stands in, as it does for a shell.
bool DefaultDrive(const Settings& host, std::string* folder, std::string* error)
{
    const char* xdg = host.Environment("XDG_DATA_HOME");
    const char* homeSetting = host.Environment("HOME");
    std::string home = homeSetting && *homeSetting ? homeSetting : AccountHomeFolder();
    const std::string system = os::SystemDataFolder();
    if (!system.empty())
        *folder = system + "/Envtune/C";
    else if (xdg && xdg[0] == '/')
        *folder = std::string(xdg) + "/envtune/C";
    else if (!home.empty())
        *folder = home + "/.local/share/envtune/C";
    else {
        *error = "ENVTUNE_DRIVES is not set and there is no home folder for the default C: drive "
                 "(HOME is not set, and the account has none)";
        return false;
    }
    if (Exists(*folder))
        return true;
    // A home folder that is not there is a mistake in HOME, not a folder to make.
    bool underHome = system.empty() && !(xdg && xdg[0] == '/');
    os::FileInfo homeInfo;
    if (int missing = underHome ? os::PathInfo(home, true, &homeInfo) : 0) {
        *error = "cannot create the default C: drive at " + ShownPath(*folder) + ": home folder " + ShownPath(home) + ": " +
                 os::ErrorText(missing);
        return false;
    }
    int made = MakeFolders(*folder);
    if (!made)
        made = os::MakeFolder(*folder + "/_DAT");
    if (made) {
        *error = "cannot create the default C: drive at " + ShownPath(*folder) + ": " + os::ErrorText(made);
        return false;
    }
    return true;
}

}  // namespace

Dos::Dos() = default;
Dos::~Dos() = default;

void Dos::ResetDrives()
{
    for (Drive& d : drives_)
        d = Drive();
    currentDrive_ = 2;
}

void Dos::MapDrive(char letter, std::string hostFolder, bool removable)
{
    int d = dosfs::Upper(std::string(1, letter))[0] - 'A';
    if (d < 0 || d >= 26)
        return;
    drives_[d].mapped = true;
    drives_[d].removable = removable;
    drives_[d].host = std::move(hostFolder);
    drives_[d].cwd.clear();
    // The current drive is C: when there is one, else the first mapped drive.
    if (!drives_[currentDrive_].mapped || (d == 2))
        currentDrive_ = static_cast<uint8_t>(d);
}

bool Dos::DriveMapped(uint8_t drive) const { return drive < 26 && drives_[drive].mapped; }

std::string Dos::HostFolder(uint8_t drive) const { return DriveMapped(drive) ? drives_[drive].host : std::string(); }

bool Dos::Configure(const char* drivesSetting, std::string* error, const std::string& shownAs, const Settings& host)
{
    ResetDrives();
    if (!drivesSetting) {
        std::string folder;
        if (!DefaultDrive(host, &folder, error))
            return false;
        MapDrive('C', folder);
        return true;
    }
    std::string setting(drivesSetting);
    size_t start = 0;
    do {
        size_t comma = setting.find(',', start);
        std::string entry = setting.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? std::string::npos : comma + 1;
        char letter = entry.size() > 2 ? dosfs::Upper(entry.substr(0, 1))[0] : 0;
        if (letter < 'A' || letter > 'Z' || entry[1] != '=') {
            *error = shownAs + ": malformed entry \"" + entry + "\" (want LETTER=/host/folder)";
            ResetDrives();
            return false;
        }
        if (drives_[letter - 'A'].mapped) {
            *error = shownAs + ": drive " + letter + ": given twice";
            ResetDrives();
            return false;
        }
        MapDrive(letter, Absolute(entry.substr(2)), letter == 'A' || letter == 'B');
    } while (start != std::string::npos);
    return true;
}

bool Dos::CheckDriveFolders(const std::string& shownAs, std::string* error, std::vector<std::string>* notReady) const
{
    if (!drives_[2].mapped) {
        *error = shownAs + " maps no drive C: (the program keeps C:\\_DAT\\NOTE.ENV and its settings there)";
        return false;
    }
    for (int d = 0; d < 26; ++d) {
        if (!drives_[d].mapped)
            continue;
        os::FileInfo info;
        int reason = os::PathInfo(drives_[d].host, true, &info);
        bool exists = reason == 0;
        if (exists && info.kind == os::Kind::Folder)
            continue;
        // A folder out of reach (no permission on the way) is not one that is missing.
        bool missing = !exists && (reason == ENOENT || reason == ENOTDIR);
        std::string what = std::string("drive ") + static_cast<char>('A' + d) + ": folder " + ShownPath(drives_[d].host) +
                           (exists    ? " is not a folder"
                            : missing ? " does not exist"
                                      : ": " + os::ErrorText(reason));
        if (d == 2) {
            *error = what;
            return false;
        }
        notReady->push_back(what + "; the drive is not ready");
    }
    return true;
}

// The DOS path of a host file or folder that lies on a mapped drive and that DOS can name (every
// component 8.3, within the DOS limits, resolving back to the same host file); else empty.
std::string Dos::DosPathOfHost(const std::string& host, bool wantDir)
{
    std::string real = os::RealPath(host);
    for (int d = 0; d < 26 && !real.empty(); ++d) {
        std::string root = drives_[d].mapped ? os::RealPath(drives_[d].host) : std::string();
        if (root.empty() || real.compare(0, root.size(), root) != 0)
            continue;
        if (real.size() > root.size() && real[root.size()] != '/' && root != "/")
            continue;
        std::string dos = std::string(1, static_cast<char>('A' + d)) + ":\\";
        // Each folder by the name DOS shows for it, in the palmtop's code page.
        std::string rest = real.substr(root.size()) + "/";
        bool named = true;
        for (size_t at = 0, end; named && (end = rest.find('/', at)) != std::string::npos; at = end + 1) {
            std::string name;
            if (end == at)
                continue;
            named = dosfs::DosNameOfHost(rest.substr(at, end - at), &name);
            dos += (dos.size() > 3 ? "\\" : "") + name;
        }
        Resolved r;
        if (!named)
            continue;
        if (Resolve(dos.c_str(), false, &r) == 0 && r.exists && r.isDir == wantDir && os::RealPath(r.host) == real)
            return dos;
    }
    return std::string();
}

std::string Dos::Argument0(const std::string& hostExe)
{
    std::string dos = DosPathOfHost(hostExe, false);
    return dos.empty() ? "C:\\ENVTUNE.EXE" : dos;
}

void Dos::SetStartDirectory(const std::string& hostCwd)
{
    std::string dos = DosPathOfHost(hostCwd, true);
    if (!dos.empty() && ChangeDir(dos.c_str()) == 0) {
        SelectDrive(static_cast<uint8_t>(dos[0] - 'A'));
        return;
    }
    if (DriveMapped(2)) {
        drives_[2].cwd.clear();
        SelectDrive(2);
    }
}

std::string Dos::HostPathForProgram(const char* path)
{
    Resolved r;
    if (path && *path && Resolve(path, false, &r) == 0 && r.exists && !r.isDir)
        return r.host;
    return path ? std::string(path) : std::string();
}
