// Attribute reading (4300h) and the directory search (find first 4Eh, find next 4Fh).
#include <algorithm>
#include <cstring>

#include "machine/dos_internal.h"

namespace {

// The listing a search works through. Find first takes it once, so that each find next only
// moves on instead of listing the whole host folder again for every name.
struct Listing {
    const void* owner = nullptr;
    const DosFindData* find = nullptr;
    std::string dir;   // the DOS directory searched
    std::vector<dosfs::HostEntry> entries;
};
Listing listing;

// DOS matches a mask in its file-control-block form: the name padded to 8 and the extension to
// 3 with blanks, "*" filling the rest of its part with "?", and "?" matching any character,
// a blank included.
bool FillPart(const std::string& text, char* out, size_t width)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '*') {
            std::fill(out + std::min(i, width), out + width, '?');
            return true;
        }
        if (c != '?' && !dosfs::Fits83(std::string(1, c), nullptr))
            return false;
        if (i < width)
            out[i] = c == '?' ? '?' : dosfs::Upper(std::string(1, c))[0];
    }
    return true;
}

bool FcbPattern(const std::string& name, char* pattern)
{
    std::fill(pattern, pattern + 11, ' ');
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return !name.empty() && FillPart(base, pattern, 8) && FillPart(ext, pattern + 8, 3);
}

void FcbName(const std::string& dosName, char* out)
{
    std::fill(out, out + 11, ' ');
    size_t dot = dosName == "." || dosName == ".." ? std::string::npos : dosName.find('.');
    std::memcpy(out, dosName.data(), std::min(dosName.size(), dot));
    if (dot != std::string::npos)
        std::memcpy(out + 8, dosName.data() + dot + 1, dosName.size() - dot - 1);
}

bool Matches(const char* pattern, const std::string& dosName)
{
    char fcb[11];
    FcbName(dosName, fcb);
    for (int i = 0; i < 11; ++i) {
        if (pattern[i] != '?' && pattern[i] != fcb[i])
            return false;
    }
    return true;
}

// Normal files always; hidden, system and directory entries only when the mask asks for them.
bool AttributeSelected(uint8_t attr, uint16_t mask)
{
    if (mask == DOSATTR_VOLUME)
        return false;   // no drive has a volume label
    return (attr & (DOSATTR_HIDDEN | DOSATTR_SYSTEM | DOSATTR_DIRECTORY) & ~mask) == 0;
}

}  // namespace

int16_t Dos::GetAttributes(const char* path, uint16_t* attr)
{
    Resolved r;
    if (!path || !*path)
        return Fail(DOSERR_FILE_NOT_FOUND);
    if (int16_t error = Resolve(path, false, &r))
        return error;
    if (r.ignored) {
        *attr = 0;   // carried on past a drive that is not ready: nothing to report
        return 0;
    }
    if (!r.exists)
        return Fail(DOSERR_FILE_NOT_FOUND);
    *attr = r.dos.empty() ? DOSATTR_DIRECTORY : dosfs::AttributesOf(r.spelling, r.st);
    return 0;
}

int16_t Dos::FindFirst(const char* mask, uint16_t attrMask, DosFindData* find)
{
    if (!mask)
        return Fail(DOSERR_FILE_NOT_FOUND);
    std::string text(mask);
    size_t cut = text.find_last_of("\\/");
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':')
        cut = 1;
    std::string dir = cut == std::string::npos ? "." : text.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (dir.size() == 2 && dir[1] == ':')
        dir += '.';
    std::memset(find, 0, sizeof *find);
    if (!FcbPattern(name, find->searchPattern))
        return Fail(DOSERR_FILE_NOT_FOUND);
    Resolved r;
    if (int16_t error = Resolve(dir.c_str(), false, &r))
        return error;
    if (r.ignored)
        return Fail(DOSERR_NO_MORE_FILES);
    if (!r.isDir)
        return Fail(DOSERR_PATH_NOT_FOUND);
    std::string searched = "\\" + dosfs::Join(r.dos, '\\');
    find->searchDrive = r.drive;
    std::memcpy(find->searchDir, searched.c_str(), searched.size() + 1);
    find->searchAttr = attrMask;
    find->searchNext = 0;
    listing = Listing{};
    return FindNext(find);
}

int16_t Dos::FindNext(DosFindData* find)
{
    std::string dir = std::string(1, static_cast<char>('A' + find->searchDrive)) + ":" + find->searchDir;
    if (listing.owner != this || listing.find != find || listing.dir != dir) {
        Resolved r;
        if (int16_t error = Resolve(dir.c_str(), false, &r))
            return error;
        if (r.ignored || !r.isDir)
            return Fail(DOSERR_NO_MORE_FILES);
        listing = Listing{this, find, dir, {}};
        if (!dosfs::ListHostDir(r.host, &listing.entries)) {
            listing = Listing{};
            return Fail(DOSERR_NO_MORE_FILES);
        }
        if (!r.dos.empty()) {
            // Below a root DOS lists the directory itself and its parent first.
            dosfs::HostEntry up{"..", "..", {}};
            stat((r.host + "/..").c_str(), &up.st);
            listing.entries.insert(listing.entries.begin(), {dosfs::HostEntry{".", ".", r.st}, up});
        }
    }
    const std::vector<dosfs::HostEntry>& entries = listing.entries;
    for (size_t i = find->searchNext; i < entries.size(); ++i) {
        const dosfs::HostEntry& e = entries[i];
        uint8_t attr = dosfs::AttributesOf(e.hostName, e.st);
        if (!Matches(find->searchPattern, e.dosName) || !AttributeSelected(attr, find->searchAttr))
            continue;
        find->searchNext = static_cast<uint16_t>(std::min<size_t>(i + 1, 0xFFFF));
        find->attrib = attr;
        dosfs::DosTimeDate(e.st, &find->time, &find->date);
        find->size = S_ISDIR(e.st.st_mode) ? 0 : static_cast<uint32_t>(std::min<off_t>(e.st.st_size, 0xFFFFFFFF));
        std::memcpy(find->name, e.dosName.c_str(), e.dosName.size() + 1);
        return 0;
    }
    find->searchNext = static_cast<uint16_t>(std::min<size_t>(entries.size(), 0xFFFF));
    return Fail(DOSERR_NO_MORE_FILES);
}
