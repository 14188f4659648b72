// Host folders as DOS sees them: 8.3 names in capitals, attributes, dates.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "machine/dos/dos_internal.h"
#include "os/folder.h"

namespace dosfs {

namespace {
bool DosNameChar(unsigned char c)
{
    // Letters, digits, the punctuation DOS accepts in names, and the upper code page.
    return c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool AllNameChars(std::string_view part)
{
    return std::all_of(part.begin(), part.end(), [](char c) { return DosNameChar(static_cast<unsigned char>(c)); });
}

// Symbolic links are followed; only files and directories are DOS's to see.
bool Visible(const os::FileInfo& info) { return info.kind == os::Kind::Regular || info.kind == os::Kind::Folder; }

// The host name could spell this DOS name, in any case: the test before any closer look.
bool SameLetters(const char* hostName, const std::string& dosName)
{
    for (char d : dosName) {
        char h = *hostName++;
        if (h >= 'a' && h <= 'z')
            h = static_cast<char>(h - 'a' + 'A');
        if (h != d)
            return false;
    }
    return *hostName == '\0';
}

// What the host refuses to a user who is not root and does not own the folder: the bits for
// others (4 to list it, 1 to look at what it holds).
bool Refused(os::Host& host, const std::string& folder, uint32_t permission)
{
    os::FileInfo info;
    return DosHostAccess().otherUser && host.PathInfo(folder, true, &info) == 0 && (info.permissions & permission) == 0;
}
}  // namespace

std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool Fits83(const std::string& name, std::string* upper)
{
    const std::string_view text(name);
    const size_t dot = text.find('.');
    const std::string_view base = text.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || (dot != std::string_view::npos && ext.empty()))
        return false;
    if (!AllNameChars(base) || !AllNameChars(ext))
        return false;
    if (upper)
        *upper = Upper(name);
    return true;
}

bool ListHostDir(os::Host& host, const std::string& folder, const std::function<void(HostEntry&&)>& each)
{
    if (Refused(host, folder, 04))
        return false;
    const bool unreadable = Refused(host, folder, 01);
    int error = host.ListFolder(folder, [&](os::FolderEntry&& f) {
        HostEntry e;
        if (!Fits83(f.name, &e.dosName))
            return;
        ++DosHostAccess().lookups;
        if (unreadable || !Visible(f.info))
            return;
        e.hostName = std::move(f.name);
        e.info = f.info;
        each(std::move(e));
    });
    if (error != 0)
        return false;
    ++DosHostAccess().listings;
    return true;
}

bool FindHostEntry(os::Host& host, const std::string& folder, const std::string& dosName, HostEntry* entry)
{
    // Every path component is looked up here: only the names that spell this DOS name are
    // looked at closer, the byte-wise first usable one winning as in a listing. Capitals sort
    // before small letters, so the name in capitals wins whenever it is there and usable: one
    // look at it, in a folder that could be listed, spares reading the whole folder.
    if (!DosHostAccess().otherUser && host.MayList(folder)) {
        os::FileInfo info;
        if (host.PathInfo(folder + "/" + dosName, true, &info) == 0 && Visible(info)) {
            *entry = HostEntry{dosName, host.NameAsStored(folder, dosName), info};
            return true;
        }
    }
    std::vector<std::string> names;
    if (Refused(host, folder, 04) || host.FolderNames(folder, &names) != 0)
        return false;
    const bool unreadable = Refused(host, folder, 01);
    bool found = false;
    for (std::string& hostName : names) {
        if (!SameLetters(hostName.c_str(), dosName))
            continue;
        // Spelling a valid DOS name in either case, it is a valid one itself.
        if (found && hostName >= entry->hostName)
            continue;
        os::FileInfo info;
        if (unreadable || host.PathInfo(folder + "/" + hostName, true, &info) != 0 || !Visible(info))
            continue;
        *entry = HostEntry{dosName, hostName, info};
        found = true;
    }
    return found;
}

bool IsReadOnly(const os::FileInfo& info)
{
    // Permissions decide, also for a superuser whom the host would let write anyway.
    return (info.permissions & 0222) == 0;
}

uint8_t AttributesOf(const std::string& hostName, const os::FileInfo& info)
{
    uint8_t attr = info.kind == os::Kind::Folder ? DOSATTR_DIRECTORY : DOSATTR_ARCHIVE;
    if (IsReadOnly(info))
        attr |= DOSATTR_READONLY;
    // Dot names are hidden on the host; they never fit 8.3, so DOS lists none of them.
    if (!hostName.empty() && hostName[0] == '.' && hostName != "." && hostName != "..")
        attr |= DOSATTR_HIDDEN;
    return attr;
}

void DosTimeDate(const os::FileInfo& info, uint16_t* time, uint16_t* date)
{
    const std::tm tm = os::LocalTime(info.modifiedSeconds);
    int year = std::clamp(tm.tm_year + 1900, 1980, 2107);
    *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

std::string Join(const std::vector<std::string>& parts, char separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    return out;
}

bool SpellsDosName(const char* hostName, const std::string& dosName) { return SameLetters(hostName, dosName); }

}  // namespace dosfs

DosHostSeam& DosHostAccess()
{
    static DosHostSeam seam;
    return seam;
}
