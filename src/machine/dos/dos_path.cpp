// DOS paths: drive letters, the current directory of each drive, "." and "..", and the
// case-insensitive walk into the host folder.
#include <cstring>

#include "machine/dos/dos_internal.h"

using dosfs::kMaxPath;

namespace {

// Turns a DOS path into a drive, a list of 8.3 names and a host path. Resolve picks the drive and
// starting folder, ApplyComponents folds the text into Parts, and a walk from the drive's host
// folder matches each upper name to a host entry; the spelling as typed is kept for naming a new
// file. ChangeDir stores a resolved list as the drive's cwd, from which later relative paths
// start.
struct Part {
    std::string upper;
    std::string spelling;
};

bool Separator(char c) { return c == '\\' || c == '/'; }

// One component of a DOS path. DOS drops a trailing dot ("NOTE." names NOTE).
bool TakeComponent(std::string text, Part* part)
{
    if (text.size() > 1 && text.back() == '.')
        text.pop_back();
    if (!dosfs::Fits83(text, &part->upper))
        return false;
    part->spelling = text;
    return true;
}

// "." and ".." are resolved on the DOS path, before any host path exists, and ".." at a root
// stays at the root: no DOS path climbs out of its drive's folder.
int16_t ApplyComponents(const char* rest, std::vector<Part>* parts, bool* trailing)
{
    std::string text;
    *trailing = false;
    // The terminating NUL goes through the body too, so the last component needs no code of its
    // own. "A\..\B" pushes A, pops it and pushes B.
    for (const char* p = rest;; ++p) {
        if (*p && !Separator(*p)) {
            text += *p;
            continue;
        }
        bool last = *p == '\0';
        if (text == "..") {
            if (!parts->empty())
                parts->pop_back();
        } else if (!text.empty() && text != ".") {
            Part part;
            if (!TakeComponent(text, &part))
                return last ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
            parts->push_back(part);
        }
        // For "A\B\" the NUL follows a separator, so trailing is true and the empty text adds no
        // part. The p > rest test keeps an empty path from reading before its start.
        if (last) {
            *trailing = p > rest && Separator(p[-1]);
            return 0;
        }
        text.clear();
    }
}

}  // namespace

int16_t Dos::Resolve(const char* path, bool writing, Resolved* out)
{
    *out = Resolved();
    if (!path || std::strlen(path) > kMaxPath)
        return Fail(DOSERR_PATH_NOT_FOUND);
    uint8_t drive = currentDrive_;
    if (path[0] && path[1] == ':') {
        // "c:" gives 2. A character below 'A' wraps: '1' is 49 - 65 = -16, stored as 240, which
        // the range test refuses.
        drive = static_cast<uint8_t>(dosfs::Upper(std::string(1, path[0]))[0] - 'A');
        path += 2;
    }
    if (drive >= 26 || !drives_[drive].mapped)
        return Fail(DOSERR_INVALID_DRIVE);
    std::vector<Part> parts;
    if (!Separator(path[0])) {
        for (const std::string& c : drives_[drive].cwd)
            parts.push_back({c, c});
    }
    if (int16_t error = ApplyComponents(path, &parts, &out->trailingSeparator))
        return Fail(error);
    out->drive = drive;
    for (const Part& p : parts)
        out->dos.push_back(p.upper);
    // The length is tested again because the current directory may have lengthened a short
    // relative path; the 3 counts "C:\".
    if (3 + dosfs::Join(out->dos, '\\').size() > kMaxPath)
        return Fail(DOSERR_PATH_NOT_FOUND);
    Ready ready = CheckReady(drive, writing);
    if (ready == Ready::Failed)
        return Fail(DOSERR_FAIL_ON_INT24);
    out->ignored = ready == Ready::Ignored;
    out->host = drives_[drive].host;
    // A root has no entry to look up by name. An ignored drive returns success with exists and
    // isDir false.
    if (parts.empty() || out->ignored) {
        out->exists = !out->ignored && host_->PathInfo(out->host, true, &out->info) == 0;
        out->isDir = out->exists;
        return 0;
    }
    // Every part but the last must be an existing folder. A missing last part still returns 0,
    // with exists false, so that a caller can create it.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        dosfs::HostEntry e;
        if (!dosfs::FindHostEntry(*host_, out->host, parts[i].upper, &e) || e.info.kind != os::Kind::Folder)
            return Fail(DOSERR_PATH_NOT_FOUND);
        out->host += "/" + e.hostName;
    }
    dosfs::HostEntry e;
    out->spelling = parts.back().spelling;
    out->exists = dosfs::FindHostEntry(*host_, out->host, parts.back().upper, &e);
    // A new file takes the spelling the program used.
    out->host += "/" + (out->exists ? e.hostName : dosfs::HostNameOfDos(out->spelling));
    out->isDir = out->exists && e.info.kind == os::Kind::Folder;
    out->info = e.info;
    if (out->trailingSeparator && !out->isDir)
        return Fail(DOSERR_PATH_NOT_FOUND);
    return 0;
}

void Dos::SelectDrive(uint8_t drive)
{
    // DOS ignores a drive that does not exist.
    if (drive < 26 && drives_[drive].mapped)
        currentDrive_ = drive;
}

int16_t Dos::ChangeDir(const char* path)
{
    Resolved r;
    if (!path || !*path)
        return Fail(DOSERR_PATH_NOT_FOUND);
    // Resolve has already passed this error to Fail.
    if (int16_t error = Resolve(path, false, &r))
        return error;
    if ((!r.isDir && !r.ignored) || dosfs::Join(r.dos, '\\').size() > dosfs::kMaxCurDir)
        return Fail(DOSERR_PATH_NOT_FOUND);
    drives_[r.drive].cwd = r.dos;
    return 0;
}

int16_t Dos::GetCurrentDir(uint8_t drive, char* path64)
{
    // Here 0 means the current drive and 1 means A, one more than the index into drives_.
    uint8_t d = drive == 0 ? currentDrive_ : static_cast<uint8_t>(drive - 1);
    if (d >= 26 || !drives_[d].mapped)
        return Fail(DOSERR_INVALID_DRIVE);
    std::string text = dosfs::Join(drives_[d].cwd, '\\');
    std::memcpy(path64, text.c_str(), text.size() + 1);
    return 0;
}
