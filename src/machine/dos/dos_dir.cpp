// Attribute reading (4300h) and the directory search (find first 4Eh, find next 4Fh).
#include <algorithm>
#include <chrono>
#include <cstring>

#include "machine/dos/dos_internal.h"

namespace {

// The listing a search works through. Find first takes it once, so that each find next only
// moves on instead of listing the whole host folder again for every name. The search that
// follows on the same directory (the selector looks for files, then for directories) is served
// from it too, once, while the host folder is unchanged and the listing a moment old.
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

bool Matches(const char* pattern, const char* fcb)
{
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

// An entry as a search compares and reports it, made once for the listing.
struct Found {
    char fcb[11];
    uint8_t attrib;
    uint16_t time, date;
    uint32_t size;
    char name[13];   // as DOS reports it
};

struct Listing {
    const void* owner = nullptr;
    uint8_t drive = 0;
    std::string dir;                // the DOS directory searched, as in the search record
    os::FileInfo folder;            // the host folder as it was listed
    std::chrono::steady_clock::time_point taken;
    bool shared = false;            // it has served the search that followed
    bool second = false;            // taken by the second search of a pair: serves no other
    std::vector<Found> found;   // each entry as a search compares and reports it, and no more
};
Listing listing;
constexpr auto kListingFresh = std::chrono::seconds(1);

// A name made, removed or renamed in the folder changes its times.
bool Unchanged(const os::FileInfo& a, const os::FileInfo& b)
{
    return os::SameFile(a, b) && a.modifiedSeconds == b.modifiedSeconds && a.modifiedNanos == b.modifiedNanos &&
           a.changedSeconds == b.changedSeconds && a.changedNanos == b.changedNanos;
}

bool Holds(const void* owner, const DosFindData* find)
{
    return listing.owner == owner && listing.drive == find->searchDrive && listing.dir == find->searchDir;
}

// Searches come in pairs (the selector looks for files, then for directories): a listing taken
// by the first of a pair serves the second, and no later one, whatever the folder's times
// say: where they are coarse, a name made within the same tick changes none of them. A search
// that fails before it lists (an invalid mask) counts as a first all the same.
bool pairOpen = false;
const void* pairOwner = nullptr;

bool Serves(const void* owner, const DosFindData* find, const os::FileInfo& folder)
{
    return Holds(owner, find) && !listing.shared && !listing.second && Unchanged(listing.folder, folder) &&
           std::chrono::steady_clock::now() - listing.taken < kListingFresh;
}

Found Reported(const dosfs::HostEntry& e)
{
    Found f {};
    FcbName(e.dosName, f.fcb);
    std::memcpy(f.name, e.dosName.c_str(), std::min(e.dosName.size() + 1, sizeof f.name));
    f.attrib = dosfs::AttributesOf(e.hostName, e.info);
    dosfs::DosTimeDate(e.info, &f.time, &f.date);
    f.size = e.info.kind == os::Kind::Folder ? 0 : static_cast<uint32_t>(std::min<uint64_t>(e.info.size, 0xFFFFFFFF));
    return f;
}

// DOS lists the directory itself and its parent first in every subdirectory, also where the
// host refuses to list it, so that the way out is always there.
void TakeListing(os::Host& host, const void* owner, const DosFindData* find, const Dos::Resolved& r)
{
    listing = Listing{owner, find->searchDrive, find->searchDir, r.info, std::chrono::steady_clock::now(), false, false, {}};
    // Each entry as it will be reported, and its host spelling only until the names that
    // differ in case are one: of those the byte-wise first spelling wins.
    struct Listed {
        Found found;
        std::string hostName;
    };
    std::vector<Listed> listed;
    dosfs::ListHostDir(host, r.host, [&](dosfs::HostEntry&& e) { listed.push_back({Reported(e), std::move(e.hostName)}); });
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        const int c = std::strcmp(a.found.name, b.found.name);
        return c != 0 ? c < 0 : a.hostName < b.hostName;
    });
    listed.erase(std::unique(listed.begin(), listed.end(),
                             [](const Listed& a, const Listed& b) { return std::strcmp(a.found.name, b.found.name) == 0; }),
                 listed.end());
    listing.found.reserve(listed.size() + 2);
    if (!r.dos.empty()) {
        dosfs::HostEntry up{"..", "..", r.info};
        const std::string parent = dosfs::FolderOf(r.host);
        if (host.PathInfo(parent, true, &up.info) != 0 || up.info.kind != os::Kind::Folder)
            up.info = r.info;
        listing.found.push_back(Reported(dosfs::HostEntry{".", ".", r.info}));
        listing.found.push_back(Reported(up));
    }
    for (const Listed& l : listed)
        listing.found.push_back(l.found);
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
    *attr = r.dos.empty() ? DOSATTR_DIRECTORY : dosfs::AttributesOf(r.spelling, r.info);
    return 0;
}

int16_t Dos::FindFirst(const char* mask, uint16_t attrMask, DosFindData* find)
{
    if (pairOwner != this)
        pairOpen = false;
    pairOwner = this;
    const bool secondOfPair = pairOpen;
    pairOpen = !pairOpen;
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
    std::string searched(1, '\\');
    searched += dosfs::Join(r.dos, '\\');
    find->searchDrive = r.drive;
    std::memcpy(find->searchDir, searched.c_str(), searched.size() + 1);
    find->searchAttr = attrMask;
    find->searchNext = 0;
    if (secondOfPair && Serves(this, find, r.info)) {
        listing.shared = true;
    } else {
        TakeListing(*host_, this, find, r);
        listing.second = secondOfPair;
    }
    return FindNext(find);
}

int16_t Dos::FindNext(DosFindData* find)
{
    // Another search took the listing meanwhile: this one is listed again, at its position.
    if (!Holds(this, find)) {
        const std::string dir = std::string(1, static_cast<char>('A' + find->searchDrive)) + ":" + find->searchDir;
        Resolved r;
        if (int16_t error = Resolve(dir.c_str(), false, &r))
            return error;
        if (r.ignored || !r.isDir)
            return Fail(DOSERR_NO_MORE_FILES);
        TakeListing(*host_, this, find, r);
        listing.second = true;
    }
    const std::vector<Found>& found = listing.found;
    for (size_t i = find->searchNext; i < found.size(); ++i) {
        const Found& f = found[i];
        if (!Matches(find->searchPattern, f.fcb) || !AttributeSelected(f.attrib, find->searchAttr))
            continue;
        find->searchNext = static_cast<uint32_t>(i + 1);
        find->attrib = f.attrib;
        find->time = f.time;
        find->date = f.date;
        find->size = f.size;
        std::memcpy(find->name, f.name, sizeof f.name);
        return 0;
    }
    find->searchNext = static_cast<uint32_t>(found.size());
    // A listing that has served its second search serves no more: its memory goes back.
    if (listing.shared)
        listing = Listing{};
    return Fail(DOSERR_NO_MORE_FILES);
}
