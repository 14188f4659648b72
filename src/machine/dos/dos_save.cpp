// Saves: a replacement stream holds the whole new text in memory; at its close the text goes
// into a temporary beside the file, is synced and renamed over it. Where that cannot be done
// the file is overwritten in place without being truncated first, and only where the write
// cannot run out of space or nothing else is possible, with the old bytes kept to put back.
// The only complete copy of either text is never deleted.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "machine/dos/dos_internal.h"
#include "machine/notes/host_notes.h"
#include "os/signals.h"

namespace {

std::string RealTarget(const std::string& host)
{
    // A symbolic link in the drive is followed: the file it names is the one replaced. The
    // folders on the way need no resolving: the temporary is made beside the name either way.
    os::FileInfo info;
    if (os::PathInfo(host, false, &info) == 0 && info.kind != os::Kind::Link)
        return host;
    std::string real = os::RealPath(host);
    return real.empty() ? host : real;
}

// The existing target, for writing and reading back its old bytes, not truncated: an
// immutable file, or one on a read-only file system, refuses here even the superuser.
int OpenTarget(DosFile* f)
{
    os::Handle h;
    int error = os::Open(f->targetHost, os::OPEN_READ | os::OPEN_WRITE, &h);
    f->targetReadable = error == 0;
    if (error == EACCES)
        error = os::Open(f->targetHost, os::OPEN_WRITE, &h);
    if (error)
        return error;
    if ((error = os::Info(h, &f->targetInfo)) != 0 || f->targetInfo.kind != os::Kind::Regular) {
        os::Close(h);
        return error ? error : EACCES;
    }
    f->target = h;
    return 0;
}

void LetTargetGo(DosFile* f)
{
    if (f->target != os::kNoHandle)
        os::Close(f->target);
    f->target = os::kNoHandle;
}

// The same file as at the open, or none: one put in its place meanwhile is not written over.
int TakeTargetAgain(DosFile* f)
{
    os::FileInfo atOpen = f->targetInfo;
    int error = OpenTarget(f);
    if (!error && !os::SameFile(f->targetInfo, atOpen))
        error = EEXIST;
    f->targetInfo = atOpen;
    if (error)
        LetTargetGo(f);
    return error;
}

// A new file under a name no one else has, registered for clean-up and locked before a signal
// could find it unregistered or another run could take it for a stale one.
int CreateLive(const std::string& path, uint32_t permissions, os::Handle* out, int* slot, os::FileInfo* made)
{
    os::SignalHold hold;
    *slot = os::AddTemporary(path);
    int error = os::CreateExclusive(path, permissions, out);
    if (error) {
        os::DropTemporary(*slot);
        *slot = -1;
        return error;
    }
    os::Lock(*out, true);
    // A run that swept the folder between the creation and the lock removed it: not ours now.
    os::FileInfo named;
    if (os::PathInfo(path, false, &named) != 0 || os::Info(*out, made) != 0 || !os::SameFile(named, *made)) {
        os::Close(*out);
        *out = os::kNoHandle;
        os::DropTemporary(*slot);
        *slot = -1;
        return EEXIST;
    }
    return 0;
}

int OpenTemporary(const std::string& folder, uint32_t permissions, DosFile* f)
{
    static unsigned counter = 0;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        f->tempHost = dosfs::TemporaryName(folder, ++counter);
        error = CreateLive(f->tempHost, permissions, &f->handle, &f->tempSlot, &f->tempInfo);
    }
    if (error) {
        f->tempHost.clear();
        return error;
    }
    // The mode asked for at the creation is cut by the umask, as a new file's should be; an
    // old file's is kept whole.
    if (f->target != os::kNoHandle)
        os::SetPermissions(f->handle, permissions);
    return 0;
}

// The old bytes, to put back where the new ones cannot all go in.
int ReadAll(os::Handle h, uint64_t size, std::string* bytes)
{
    bytes->assign(size, '\0');
    size_t got = 0;
    int error = os::ReadAt(h, 0, bytes->data(), bytes->size(), &got);
    return error ? error : got == size ? 0 : EIO;
}

// New bytes from offset 0, synced, then cut to length: at no moment is the file shorter than
// the text it holds. Signals are held until it is done, or the old bytes are back. Where even
// they cannot go back (a failing disk), the file is not cut to their length over what the
// write left, and *notBack says so.
int WriteInPlace(os::Handle h, const std::string& text, const std::string& old, bool* notBack)
{
    os::SignalHold hold;
    size_t written = 0;
    int error = os::WriteAt(h, 0, text.data(), text.size(), &written);
    size_t touched = std::min(written, old.size());   // past that, the old bytes are still there
    if (!error)
        error = os::Sync(h);
    if (!error && text.size() < old.size()) {
        touched = old.size();
        error = os::Truncate(h, text.size());
    }
    if (!error && text.size() < old.size())
        error = os::Sync(h);
    if (error) {
        int back = os::WriteAt(h, 0, old.data(), touched, &written);
        if (!back)
            back = os::Truncate(h, old.size());
        if (!back)
            back = os::Sync(h);
        *notBack = back != 0;
    }
    return error;
}

bool SameAsAtOpen(const DosFile& f)
{
    os::FileInfo now;
    int error = os::PathInfo(f.targetHost, true, &now);
    if (f.target == os::kNoHandle && !f.targetHeld)
        return error != 0;
    return error == 0 && os::SameFile(now, f.targetInfo);
}

// A name put in a folder, by a rename or a new file, outlasts a power cut only once the folder
// is synced. A host that cannot sync a folder has the file in place all the same.
void SyncFolder(const std::string& folder)
{
    os::Handle h;
    if (os::OpenFolder(folder, &h) != 0)
        return;
    os::Sync(h);
    os::Close(h);
}

constexpr auto kLockWait = std::chrono::seconds(30);
// Named as every failed save is, so that a script finds it by the same words.
constexpr char kReplaced[] = "another program replaced it during the save";

}  // namespace

void Dos::TakeSaveLock(const std::string& folder)
{
    if (saveLock_.Get() != os::kNoHandle)
        return;
    os::Handle h;
    if (os::OpenFolder(folder, &h) != 0)
        return;
    // Another run saving into this folder finishes its save first; one that holds the lock far
    // longer than a save takes is not waited for without end.
    auto until = std::chrono::steady_clock::now() + kLockWait;
    int error;
    while ((error = os::Lock(h, false)) == EWOULDBLOCK && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (error) {
        os::Close(h);
        return;
    }
    saveLock_.Reset(h);
}

bool Dos::InsideDrives(const std::string& hostFolder) const
{
    std::string real = os::RealPath(hostFolder);
    for (const Drive& d : drives_) {
        if (!d.mapped)
            continue;
        std::string root = os::RealPath(d.host);
        if (!root.empty() && !real.empty() && (real == root || real.compare(0, root.size() + 1, root + "/") == 0))
            return true;
    }
    return false;
}

void Dos::NoteFailedSave(const std::string& host, const std::string& reason)
{
    HostNoteFailedSave("could not write ", host, ": " + reason);
}

int16_t Dos::OpenReplacement(const Resolved& r, DosFile* f)
{
    f->replace = true;
    f->targetHost = r.exists ? RealTarget(r.host) : r.host;
    const std::string folder = dosfs::FolderOf(f->targetHost);
    TakeSaveLock(folder);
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
    // Only the drives' folders are swept: a link may lead the save into a folder of the user's.
    if (InsideDrives(folder))
        dosfs::RemoveStaleTemporaries(folder);
    f->tempError = OpenTemporary(folder, r.exists ? f->targetInfo.permissions : 0666, f);
    if (!f->tempError || r.exists)
        return 0;
    // A new file where no temporary can be made is made itself, and goes again if its text does
    // not all go in: it held nothing before.
    if (int error = CreateLive(f->targetHost, 0666, &f->handle, &f->tempSlot, &f->tempInfo)) {
        NoteFailedSave(f->targetHost, os::ErrorText(f->tempError == EEXIST ? error : f->tempError));
        return DOSERR_ACCESS_DENIED;
    }
    f->newTarget = true;
    f->tempHost = f->targetHost;
    return 0;
}

int Dos::CloseReplacement(DosFile* f)
{
    const std::string& text = f->out;
    int error = 0;
    bool complete = false;   // the temporary holds the whole new text
    int takenAgain = 0;      // the old file could not be opened again after a failed rename
    if (f->handle != os::kNoHandle) {
        size_t written = 0;
        error = os::WriteAt(f->handle, 0, text.data(), text.size(), &written);
        if (!error)
            error = os::Sync(f->handle);
        if (!error && !os::TemporaryKept(f->tempSlot))
            error = EINTR;   // a signal took it: a save the program was asked to give up
        if (error && (f->newTarget || error == EINTR || f->target == os::kNoHandle)) {
            NoteFailedSave(f->targetHost, os::ErrorText(error));
            return EOF;      // the destructor removes the part written
        }
        if (!f->newTarget && !SameAsAtOpen(*f)) {
            NoteFailedSave(f->targetHost, kReplaced);
            return EOF;
        }
        if (f->newTarget) {
            os::SignalHold hold;
            os::DropTemporary(f->tempSlot);
            f->tempHost.clear();
            SyncFolder(dosfs::FolderOf(f->targetHost));
            NoteHostFile(*f);
            return 0;
        }
        os::SignalHold hold;
        if (!error) {
            // Windows replaces no file that is open, ours included: the old file is let go
            // before the rename and taken again only for writing in place.
            LetTargetGo(f);
            error = os::ReplaceByRename(f->tempHost, f->targetHost);
            if (error && !f->targetHeld)
                takenAgain = TakeTargetAgain(f);
        } else {
            f->tempError = error;   // the disk filled: what is written of the temporary goes
        }
        if (!error) {
            os::DropTemporary(f->tempSlot);
            f->tempHost.clear();
            SyncFolder(dosfs::FolderOf(f->targetHost));
            // Known by what it was made as: some hosts find an open file by the name it had.
            os::FileInfo placed;
            if (os::PathInfo(f->targetHost, true, &placed) != 0 || !os::SameFile(placed, f->tempInfo)) {
                NoteFailedSave(f->targetHost, kReplaced);
                return EOF;
            }
            NoteHostFile(*f);
            return 0;
        }
        complete = f->tempError == 0;
        if (!complete) {
            os::Remove(f->tempHost);
            os::DropTemporary(f->tempSlot);
            f->tempHost.clear();
        }
    } else {
        error = f->tempError;
    }
    // In place: where the text fits the blocks the file has, a full disk cannot stop it; where
    // no temporary could be made for another reason, or one is complete but cannot take the
    // file's place, it is the only way left.
    if (!SameAsAtOpen(*f)) {
        NoteFailedSave(f->targetHost, kReplaced);
        return EOF;
    }
    os::FileInfo now;
    bool fits = os::Info(f->target, &now) == 0 && text.size() <= now.allocated;
    std::string old;
    bool notBack = false;
    // Still held by the other program, the file takes no bytes in place either.
    int inPlace = takenAgain;
    if (!inPlace)
        inPlace = f->targetHeld ? (error ? error : EBUSY) : !f->targetReadable ? EACCES : ReadAll(f->target, now.size, &old);
    if (!inPlace && !complete && os::OutOfSpace(f->tempError) && !fits)
        inPlace = f->tempError;
    if (!inPlace)
        inPlace = WriteInPlace(f->target, text, old, &notBack);
    if (!inPlace) {
        NoteHostFile(*f);
        return 0;   // a complete temporary goes with the destructor
    }
    std::string reason = os::ErrorText(inPlace);
    if (notBack)
        reason += "; the old text could not be put back";
    if (complete) {
        // The new text stays where it is, for the user to put in place.
        os::SignalHold hold;
        os::DropTemporary(f->tempSlot);
        reason += "; the new text is in " + ShownPath(f->tempHost);
        f->tempHost.clear();
        keptTemporaries_.push_back(std::make_unique<os::OwnedHandle>(f->handle));
        f->handle = os::kNoHandle;
    }
    NoteFailedSave(f->targetHost, reason);
    return EOF;
}
