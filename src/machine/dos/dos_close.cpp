// Saves, their close: the whole new text goes into the temporary, is synced, and the temporary
// is renamed over the file and its folder synced. Where that cannot be done the file is written
// in place (dos_inplace.cpp). The only complete copy of either text is never deleted.
#include <cerrno>

#include "machine/dos/dos_internal.h"

namespace {

void LetTargetGo(DosFile* f)
{
    if (f->target != os::kNoHandle)
        f->ops->Close(f->target);
    f->target = os::kNoHandle;
}

// The same file as at the open, or none: one put in its place meanwhile is not written over.
int TakeTargetAgain(DosFile* f)
{
    os::Host& host = *f->ops;
    os::Handle h;
    int error = host.Open(f->targetHost, os::OPEN_READ | os::OPEN_WRITE, &h);
    if (error == EACCES && !f->targetReadable)
        error = host.Open(f->targetHost, os::OPEN_WRITE, &h);
    if (error)
        return error;
    os::FileInfo now;
    if ((error = host.Info(h, &now)) == 0 && !os::SameFile(now, f->targetInfo))
        error = dosfs::SAVEERR_REPLACED;
    if (error)
        host.Close(h);
    else
        f->target = h;
    return error;
}

// The text to the file the handle holds, from its start, synced: 0 or the host's error.
int WriteWhole(DosFile* f)
{
    size_t written = 0;
    int error = f->ops->WriteAt(f->handle, 0, f->out.data(), f->out.size(), &written);
    if (!error)
        error = f->ops->Sync(f->handle);
    // A signal took the file away: a save the program was asked to give up.
    if (!error && !f->ops->TemporaryKept(f->tempSlot))
        error = EINTR;
    return error;
}

// The temporary goes at once: what a full disk let into it takes room the file may need.
void DropPartialTemporary(DosFile* f)
{
    os::HostSignalHold hold(*f->ops);
    f->ops->Remove(f->tempHost);
    f->ops->DropTemporary(f->tempSlot);
    f->tempHost.clear();
}

}  // namespace

int Dos::FailSave(DosFile* f, int error, std::string detail)
{
    NoteFailedSave(f->targetHost, dosfs::SaveErrorText(error) + detail);
    return EOF;
}

int Dos::CloseReplacement(DosFile* f)
{
    if (f->limit && f->out.size() > f->limit) {
        return FailSave(f, dosfs::SAVEERR_TOO_LARGE,
                        " (" + std::to_string(f->out.size()) + " bytes, at most " + std::to_string(f->limit) + "): not written");
    }
    if (f->newTarget)
        return CloseNewFile(f);
    if (f->handle != os::kNoHandle)
        return CloseByRename(f);
    return CloseInPlace(f, f->tempError);
}

// No file was there and no temporary could be made: the new file itself holds the text, and a
// save that fails takes it away again (the destructor), as it held nothing before.
int Dos::CloseNewFile(DosFile* f)
{
    if (int error = WriteWhole(f))
        return FailSave(f, error);
    os::HostSignalHold hold(*host_);
    host_->DropTemporary(f->tempSlot);
    f->tempHost.clear();
    if (int error = dosfs::SyncFolder(*host_, dosfs::FolderOf(f->targetHost)))
        return FailSave(f, error, " (at the sync of its folder: the file may not outlast a power cut)");
    NoteHostFile(*f);
    return 0;
}

int Dos::CloseByRename(DosFile* f)
{
    if (int error = WriteWhole(f)) {
        // A full disk may still let the text into the file's own blocks; any other error (a
        // failing disk, a size limit, a signal) leaves the only good copy alone.
        if (f->target == os::kNoHandle || !os::OutOfSpace(error))
            return FailSave(f, error);
        DropPartialTemporary(f);
        return CloseInPlace(f, error);
    }
    if (int error = dosfs::CheckTarget(*f))
        return FailSave(f, error);
    os::HostSignalHold hold(*host_);
    // Windows replaces no file that is open, ours included: the old file is let go before the
    // rename and taken again only for writing in place.
    LetTargetGo(f);
    if (int error = host_->ReplaceByRename(f->tempHost, f->targetHost)) {
        int again = f->targetHeld ? 0 : TakeTargetAgain(f);
        return CloseInPlace(f, again ? again : error);
    }
    host_->DropTemporary(f->tempSlot);
    f->tempHost.clear();
    if (int error = dosfs::SyncFolder(*host_, dosfs::FolderOf(f->targetHost)))
        return FailSave(f, error, " (at the sync of its folder: the new text may not outlast a power cut)");
    // Known by what it was made as: some hosts find an open file by the name it had.
    os::FileInfo placed;
    int error = host_->PathInfo(f->targetHost, true, &placed);
    if (error || !os::SameFile(placed, f->tempInfo))
        return FailSave(f, error ? error : dosfs::SAVEERR_REPLACED);
    NoteHostFile(*f);
    return 0;
}
