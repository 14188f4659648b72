// Host folders as DOS sees them: 8.3 names in capitals, attributes, dates.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "machine/codepage/cp437.h"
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

bool Ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A letter and a combining mark that one character of the palmtop's code page spells: some
// hosts and tools store names decomposed (macOS, archives made there).
struct Composed {
    char16_t base, mark, letter;
};
constexpr Composed kComposed[] = {
    {'C', 0x327, 0xC7}, {'u', 0x308, 0xFC}, {'e', 0x301, 0xE9}, {'a', 0x302, 0xE2}, {'a', 0x308, 0xE4},
    {'a', 0x300, 0xE0}, {'a', 0x30A, 0xE5}, {'c', 0x327, 0xE7}, {'e', 0x302, 0xEA}, {'e', 0x308, 0xEB},
    {'e', 0x300, 0xE8}, {'i', 0x308, 0xEF}, {'i', 0x302, 0xEE}, {'i', 0x300, 0xEC}, {'A', 0x308, 0xC4},
    {'A', 0x30A, 0xC5}, {'E', 0x301, 0xC9}, {'o', 0x302, 0xF4}, {'o', 0x308, 0xF6}, {'o', 0x300, 0xF2},
    {'u', 0x302, 0xFB}, {'u', 0x300, 0xF9}, {'y', 0x308, 0xFF}, {'O', 0x308, 0xD6}, {'U', 0x308, 0xDC},
    {'a', 0x301, 0xE1}, {'i', 0x301, 0xED}, {'o', 0x301, 0xF3}, {'u', 0x301, 0xFA}, {'n', 0x303, 0xF1},
    {'N', 0x303, 0xD1},
};

char32_t Compose(char32_t base, char32_t mark)
{
    for (const Composed& c : kComposed) {
        if (c.base == base && c.mark == mark)
            return c.letter;
    }
    return 0;
}

// A host name in UTF-8 as the palmtop's code page spells it; false when a character has no
// form there (or the name is not UTF-8 at all, as an old Latin-1 name).
bool Cp437Of(std::string_view host, std::string* out)
{
    out->clear();
    char32_t last = 0;
    for (size_t pos = 0; pos < host.size();) {
        const size_t start = pos;
        char32_t cp = NextUtf8(host, &pos);
        // An overlong form would make a second spelling of a plain character.
        if (pos - start != static_cast<size_t>(cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4))
            return false;
        if (char32_t letter = last ? Compose(last, cp) : 0) {
            out->back() = static_cast<char>(Cp437FromUnicode(letter));
            last = 0;
            continue;
        }
        const int b = cp == 0xFFFD ? -1 : Cp437FromUnicode(cp);
        if (b < 0)
            return false;
        out->push_back(static_cast<char>(b));
        last = cp;
    }
    return true;
}

// Symbolic links are followed; only files and directories are DOS's to see.
bool Visible(const os::FileInfo& info) { return info.kind == os::Kind::Regular || info.kind == os::Kind::Folder; }

// The host name could spell this DOS name, in any case: the test before any closer look.
bool SameAsciiLetters(const char* hostName, const std::string& dosName)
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

bool SpellsDosName(const std::string& hostName, const std::string& dosName)
{
    if (Ascii(hostName))
        return SameAsciiLetters(hostName.c_str(), dosName);
    std::string name;
    return hostName.size() >= dosName.size() && DosNameOfHost(hostName, &name) && name == dosName;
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
    // The small letters of the code page whose capitals it has too; the others stay as they are.
    static constexpr unsigned char kCapitals[][2] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
    };
    for (char& c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 'a' && b <= 'z') {
            c = static_cast<char>(b - 'a' + 'A');
        } else if (b >= 0x80) {
            for (const auto& pair : kCapitals)
                c = b == pair[0] ? static_cast<char>(pair[1]) : c;
        }
    }
    return text;
}

bool DosNameOfHost(const std::string& hostName, std::string* dosName)
{
    if (Ascii(hostName))
        return Fits83(hostName, dosName);
    std::string cp437;
    return Cp437Of(hostName, &cp437) && Fits83(cp437, dosName);
}

std::string HostNameOfDos(const std::string& dosName)
{
    std::string out;
    for (char c : dosName) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(&out, b < 0x80 ? char32_t{b} : char32_t{kCp437Unicode[b]});
    }
    return out;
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
        if (!DosNameOfHost(f.name, &e.dosName))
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
    // look at it, in a folder that could be listed, spares reading the whole folder. A name
    // outside ASCII has spellings that sort before its capitals (decomposed ones).
    if (!DosHostAccess().otherUser && Ascii(dosName) && host.MayList(folder)) {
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
        if (!SpellsDosName(hostName, dosName))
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

bool HostNameSpells(const std::string& hostName, const std::string& dosName) { return SpellsDosName(hostName, dosName); }

}  // namespace dosfs

DosHostSeam& DosHostAccess()
{
    static DosHostSeam seam;
    return seam;
}
