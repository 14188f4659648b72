// Saves, their opening: the folder's save lock, the checks of what stands in the file's place,
// the existing file held open as it was, and a temporary beside it. The close (dos_close.cpp)
// renames the temporary over the file, or writes in place (dos_inplace.cpp).
#include <cerrno>

#include "machine/dos/dos_internal.h"
#include "machine/notes/host_notes.h"

namespace {

// How long a save waits for another run's save into the same folder, how often it looks, and
// when it tells the user that it waits.
constexpr unsigned kLockLookMs = 10;
constexpr unsigned kLockTellMs = 1000;
constexpr unsigned kLockGiveUpMs = 30000;

// What a name that DOS does not see is, in the user's words; empty for a file or a folder.
std::string WhatItIs(os::Host& host, const std::string& path)
{
    os::FileInfo info;
    int error = host.PathInfo(path, true, &info);
    if (error == ENOENT)
        return "a symbolic link to nothing";
    if (error == ELOOP)
        return "a symbolic link in a loop";
    if (error)
        return "unreadable (" + os::ErrorText(error) + ")";
    switch (info.kind) {
    case os::Kind::Fifo: return "a named pipe (FIFO)";
    case os::Kind::Device: return "a device";
    case os::Kind::Socket: return "a socket";
    case os::Kind::Regular:
    case os::Kind::Folder: return std::string();
    default: return "not a file";
    }
}

}  // namespace

namespace dosfs {

std::string SaveErrorText(int error)
{
    switch (error) {
    // Named as every failed save is, so that a script finds it by the same words.
    case SAVEERR_REPLACED: return "another program replaced it during the save";
    case SAVEERR_LOCK_BUSY: return "another run's save did not end within 30 seconds";
    case SAVEERR_TOO_LARGE: return "the new text is larger than its reader takes";
    default: return os::ErrorText(error);
    }
}

int CheckTarget(const DosFile& f)
{
    os::FileInfo now;
    int error = f.ops->PathInfo(f.targetHost, true, &now);
    if (f.target == os::kNoHandle && !f.targetHeld)
        return error == ENOENT ? 0 : error ? error : SAVEERR_REPLACED;
    if (error == ENOENT)
        return SAVEERR_REPLACED;   // taken away
    if (error)
        return error;              // a failing disk is not another program
    return os::SameFile(now, f.targetInfo) ? 0 : SAVEERR_REPLACED;
}

int SyncFolder(os::Host& host, const std::string& folder)
{
    os::Handle h;
    int error = host.OpenFolder(folder, &h);
    if (!error) {
        error = host.Sync(h);
        host.Close(h);
    }
    // Some file systems take no sync of a folder at all, and a folder may not be open to us; what
    // only a failing or full disk gives, at the open or the sync, means the name may be lost.
    return error == EIO || os::OutOfSpace(error) || error == EROFS ? error : 0;
}

}  // namespace dosfs

namespace {

// The existing target, for writing and reading back its old bytes, not truncated: an
// immutable file, or one on a read-only file system, refuses here even the superuser.
int OpenTarget(DosFile* f)
{
    os::Host& host = *f->ops;
    os::Handle h;
    int error = host.Open(f->targetHost, os::OPEN_READ | os::OPEN_WRITE, &h);
    f->targetReadable = error == 0;
    if (error == EACCES)
        error = host.Open(f->targetHost, os::OPEN_WRITE, &h);
    if (error)
        return error;
    if ((error = host.Info(h, &f->targetInfo)) != 0 || f->targetInfo.kind != os::Kind::Regular) {
        host.Close(h);
        return error ? error : EACCES;
    }
    f->target = h;
    return 0;
}

// A new file under a name no one else has, registered for clean-up and locked before a signal
// could find it unregistered or another run could take it for a stale one.
int CreateLive(os::Host& host, const std::string& path, uint32_t permissions, os::Handle* out, int* slot,
               os::FileInfo* made)
{
    os::HostSignalHold hold(host);
    *slot = host.AddTemporary(path);
    int error = host.CreateExclusive(path, permissions, out);
    if (!error)
        error = host.Lock(*out, true);
    // A run that swept the folder between the creation and the lock removed it: not ours now.
    os::FileInfo named;
    if (!error && (host.PathInfo(path, false, &named) != 0 || host.Info(*out, made) != 0 || !os::SameFile(named, *made)))
        error = EEXIST;
    if (error) {
        if (*out != os::kNoHandle)
            host.Close(*out);
        *out = os::kNoHandle;
        host.DropTemporary(*slot);
        *slot = -1;
    }
    return error;
}

// A file the superuser makes in a user's folder is the folder owner's, as that user's own save
// would have made it: a root-owned file there would refuse the user's next save.
void GiveNewFileAway(os::Host& host, os::Handle h, const std::string& folder, const os::FileInfo& made)
{
    os::FileInfo owner;
    if (host.EffectiveUser() != 0 || host.PathInfo(folder, true, &owner) != 0)
        return;
    if (owner.owner != made.owner || owner.group != made.group)
        host.SetOwner(h, owner.owner, owner.group);
}

int OpenTemporary(const std::string& folder, uint32_t permissions, DosFile* f)
{
    static unsigned counter = 0;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        f->tempHost = dosfs::TemporaryName(folder, ++counter);
        error = CreateLive(*f->ops, f->tempHost, permissions, &f->handle, &f->tempSlot, &f->tempInfo);
    }
    if (error) {
        f->tempHost.clear();
        return error;
    }
    // The mode asked for at the creation is cut by the umask, as a new file's should be; an
    // old file's is kept whole, and so is its owner when the superuser saves it.
    if (f->target != os::kNoHandle) {
        if (f->tempInfo.owner != f->targetInfo.owner || f->tempInfo.group != f->targetInfo.group)
            f->ops->SetOwner(f->handle, f->targetInfo.owner, f->targetInfo.group);
        f->ops->SetPermissions(f->handle, permissions);
    } else if (!f->targetHeld) {
        GiveNewFileAway(*f->ops, f->handle, folder, f->tempInfo);
    }
    return 0;
}

}  // namespace

int Dos::TakeSaveLock(const std::string& firstFolder)
{
    if (saveLock_)
        return 0;
    if (saveLockFolder_.empty())
        saveLockFolder_ = firstFolder;
    const std::string& folder = saveLockFolder_;
    os::Handle h;
    if (int error = host_->OpenFolder(folder, &h))
        return error;
    auto held = std::make_unique<os::HostHandle>(*host_, h);
    // Another run saving into this folder finishes its save first; one that holds the lock far
    // longer than a save takes fails this save, which never goes on without the lock.
    int error;
    unsigned waited = 0;
    while ((error = host_->Lock(h, false)) == EWOULDBLOCK || error == EINTR) {
        if (waited >= kLockGiveUpMs)
            return dosfs::SAVEERR_LOCK_BUSY;
        if (waited == kLockTellMs)
            host_->Tell("waiting for another run's save into " + ShownPath(folder) + " to end");
        host_->Pause(kLockLookMs);
        waited += kLockLookMs;
    }
    if (error)
        return error;
    saveLock_ = std::move(held);
    return 0;
}

bool Dos::InsideDrives(const std::string& hostFolder) const
{
    std::string real = host_->RealPath(hostFolder);
    for (const Drive& d : drives_) {
        if (!d.mapped)
            continue;
        std::string root = host_->RealPath(d.host);
        // A drive at a tree's root ("/", "C:/") ends in its slash already.
        const std::string within = !root.empty() && root.back() == '/' ? root : root + "/";
        if (!root.empty() && !real.empty() && (real == root || real.compare(0, within.size(), within) == 0))
            return true;
    }
    return false;
}

void Dos::NoteFailedSave(const std::string& host, const std::string& reason)
{
    HostNoteFailedSave("could not write ", host, ": " + reason);
}

DosFile* Dos::Refuse(bool replace, const Resolved* r, const char* path, int16_t dosError, const std::string& reason)
{
    Fail(dosError);
    // A save that cannot even start is named too, with what stopped it.
    if (replace)
        NoteFailedSave(r ? r->host : HostPathGuess(path), reason);
    return nullptr;
}

std::string Dos::NotReadyReason(const char* path) const
{
    uint8_t d = path && path[0] && path[1] == ':' ? static_cast<uint8_t>(dosfs::Upper(std::string(1, path[0]))[0] - 'A')
                                                  : currentDrive_;
    const std::string letter = std::string(1, static_cast<char>('A' + (d < 26 ? d : 0))) + ":";
    if (d >= 26 || !drives_[d].mapped)
        return "there is no drive " + letter;
    os::FileInfo info;
    int error = host_->PathInfo(drives_[d].host, true, &info);
    std::string why = error == ENOENT                  ? " is gone"
                      : error                          ? ": " + os::ErrorText(error)
                      : info.kind != os::Kind::Folder ? " is not a folder"
                                                       : " did not answer";
    return "drive " + letter + " is not ready: its folder " + ShownPath(drives_[d].host) + why;
}

std::string Dos::InTheWay(const Resolved& r)
{
    const std::string folder = dosfs::FolderOf(r.host);
    std::vector<std::string> names;
    if (r.dos.empty() || host_->FolderNames(folder, &names) != 0)
        return std::string();
    for (const std::string& name : names) {
        if (!dosfs::HostNameSpells(name, r.dos.back()))
            continue;
        std::string what = WhatItIs(*host_, folder + "/" + name);
        if (!what.empty())
            return name + " there is " + what + ", not a file";
    }
    return std::string();
}

int16_t Dos::OpenReplacement(const Resolved& r, DosFile* f)
{
    f->replace = true;
    f->targetHost = r.host;
    os::FileInfo named;
    if (r.exists && host_->PathInfo(r.host, false, &named) == 0 && named.kind == os::Kind::Link) {
        // A link in the drive is followed: the file it names is the one replaced, and only where
        // that lies in a drive too, so that a drive from someone else's archive cannot write
        // over any file of the user's. The temporary is made beside the file either way.
        std::string real = host_->RealPath(r.host);
        if (real.empty() || !InsideDrives(dosfs::FolderOf(real))) {
            NoteFailedSave(r.host, "it is a symbolic link to " + ShownPath(real) +
                                       ", outside every drive (map that folder as a drive to save there)");
            return DOSERR_ACCESS_DENIED;
        }
        f->targetHost = real;
    }
    const std::string folder = dosfs::FolderOf(f->targetHost);
    if (int error = TakeSaveLock(folder)) {
        NoteFailedSave(f->targetHost, dosfs::SaveErrorText(error));
        return DOSERR_ACCESS_DENIED;
    }
    if (r.exists) {
        int error = OpenTarget(f);
        if (error == EBUSY) {
            f->targetHeld = true;
            f->targetInfo = r.info;
        } else if (error) {
            NoteFailedSave(f->targetHost, os::ErrorText(error));
            return DOSERR_ACCESS_DENIED;
        }
    }
    // Only the drives' folders are swept.
    if (InsideDrives(folder))
        dosfs::RemoveStaleTemporaries(*host_, folder);
    f->tempError = OpenTemporary(folder, r.exists ? f->targetInfo.permissions : 0666, f);
    if (!f->tempError || r.exists)
        return 0;
    // A new file where no temporary can be made is made itself, and goes again if its text does
    // not all go in: it held nothing before.
    if (int error = CreateLive(*host_, f->targetHost, 0666, &f->handle, &f->tempSlot, &f->tempInfo)) {
        NoteFailedSave(f->targetHost, os::ErrorText(f->tempError == EEXIST ? error : f->tempError));
        return DOSERR_ACCESS_DENIED;
    }
    GiveNewFileAway(*host_, f->handle, folder, f->tempInfo);
    f->newTarget = true;
    f->tempHost = f->targetHost;
    return 0;
}
