// Saves written in place, where no temporary can take the file's place: the new bytes from
// offset 0, synced, then the file cut to length, never cut first; only where the write cannot
// run out of space or nothing else is possible, with the old bytes held to put back.
#include <algorithm>
#include <cerrno>

#include "machine/dos/dos_internal.h"
#include "machine/notes/host_notes.h"

namespace {

constexpr char kCtrlZ = 0x1A;

// The old bytes, to put back where the new ones cannot all go in.
int ReadAll(os::Host& host, os::Handle h, uint64_t size, std::string* bytes)
{
    bytes->assign(size, '\0');
    size_t got = 0;
    int error = host.ReadAt(h, 0, bytes->data(), bytes->size(), &got);
    return error ? error : got == size ? 0 : EIO;
}

// What goes in place: a shorter text of a text file ends with Ctrl-Z, where a DOS reader
// stops, so that a run killed before the cut leaves the new text and a tail nobody reads, never
// the old file's last lines after the new ones.
std::string InPlaceBytes(const std::string& text, bool textMode, uint64_t oldSize)
{
    return textMode && text.size() < oldSize ? text + kCtrlZ : text;
}

// The bytes from offset 0, synced, then cut to the text's length and synced again. Signals are
// held until it is done, or the old bytes are back. Where even they cannot go back (a failing
// disk), the file is not cut to their length over what the write left, and *notBack says so.
int WriteInPlace(os::Host& host, os::Handle h, const std::string& bytes, size_t length, const std::string& old,
                 bool* notBack)
{
    os::HostSignalHold hold(host);
    size_t written = 0;
    int error = host.WriteAt(h, 0, bytes.data(), bytes.size(), &written);
    size_t touched = std::min(written, old.size());   // past that, the old bytes are still there
    bool changed = written > 0;                       // else the file is as it was
    if (!error)
        error = host.Sync(h);
    const bool cut = length < old.size();
    if (!error && cut) {
        touched = old.size();
        changed = true;
        error = host.Truncate(h, length);
    }
    if (!error && cut)
        error = host.Sync(h);
    if (error && changed) {
        int back = host.WriteAt(h, 0, old.data(), touched, &written);
        if (!back)
            back = host.Truncate(h, old.size());
        if (!back)
            back = host.Sync(h);
        *notBack = back != 0;
    }
    return error;
}

}  // namespace

// why: what kept the temporary from the file's place. In place, where the text fits the blocks
// the file has, a full disk cannot stop it; where no temporary could be made for another
// reason, or one is complete but cannot take the file's place, it is the only way left. A
// failing disk is not given the only good copy to write over.
int Dos::CloseInPlace(DosFile* f, int why)
{
    const bool complete = !f->tempHost.empty();   // a temporary holds the whole new text
    int error = 0;
    if (f->targetHeld || f->target == os::kNoHandle)
        error = why ? why : EBUSY;   // still held by the other program, it takes no bytes either
    else if (why == EIO)
        error = why;
    if (!error)
        error = dosfs::CheckTarget(*f);
    os::FileInfo now;
    if (!error)
        error = host_->Info(f->target, &now);
    const std::string bytes = error ? std::string() : InPlaceBytes(f->out, f->text, now.size);
    if (!error && !complete && os::OutOfSpace(why) && bytes.size() > now.allocated)
        error = why;
    std::string old;
    if (!error)
        error = f->targetReadable ? ReadAll(*host_, f->target, now.size, &old) : EACCES;
    bool notBack = false;
    if (!error)
        error = WriteInPlace(*host_, f->target, bytes, f->out.size(), old, &notBack);
    if (!error) {
        NoteHostFile(*f);
        return 0;   // a complete temporary goes with the destructor
    }
    std::string detail = notBack ? "; the old text could not be put back" : "";
    if (complete) {
        // The new text stays, under a name no later save takes for a stale temporary, for the
        // user to put in place.
        os::HostSignalHold hold(*host_);
        const std::string kept = dosfs::KeptName(f->tempHost);
        os::FileInfo taken;
        if (host_->PathInfo(kept, false, &taken) != 0 && host_->ReplaceByRename(f->tempHost, kept) == 0) {
            host_->DropTemporary(f->tempSlot);
            f->tempHost.clear();
            dosfs::SyncFolder(*host_, dosfs::FolderOf(kept));
            detail += "; the new text is in " + ShownPath(kept);
        }
    }
    return FailSave(f, error, detail);
}
