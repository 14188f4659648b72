// The C library's file streams over DOS paths. Text mode keeps files DOS text files: LF goes out
// as CR LF, CR LF comes in as LF, and Ctrl-Z ends the input.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "machine/host_notes.h"
#include "os/signals.h"

namespace {

constexpr int kCtrlZ = 0x1A;

struct Mode {
    char kind = 0;     // 'r', 'w' or 'a'
    bool update = false;
    bool text = true;
};

bool ParseMode(const char* text, Mode* mode)
{
    if (!text || !std::strchr("rwa", text[0]) || !text[0])
        return false;
    mode->kind = text[0];
    for (const char* p = text + 1; *p; ++p) {
        if (*p == 'b') mode->text = false;
        else if (*p == 't') mode->text = true;
        else if (*p == '+') mode->update = true;
        else return false;
    }
    return true;
}

unsigned HostFlags(const Mode& m)
{
    unsigned read = m.kind == 'r' || m.update ? os::OPEN_READ : 0;
    if (m.kind == 'r') return read | (m.update ? os::OPEN_WRITE : 0);
    if (m.kind == 'w') return read | os::OPEN_WRITE | os::OPEN_CREATE | os::OPEN_TRUNCATE;
    return read | os::OPEN_WRITE | os::OPEN_CREATE | os::OPEN_APPEND;
}

// A temporary file beside the target, with the mode the target has (or the one a new file gets).
// Opened for reading too: when it cannot take the target's place, its text is copied there.
os::Handle OpenTemporary(const std::string& folder, const os::FileInfo* target, std::string* tempHost)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempHost = dosfs::TemporaryName(folder, ++counter);
        os::Handle h;
        int error = os::CreateExclusive(*tempHost, 0666, &h);
        if (error == EEXIST)
            continue;
        if (error)
            return os::kNoHandle;
        if (target)
            os::SetPermissions(h, target->permissions);
        return h;
    }
    return os::kNoHandle;
}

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

// The existing target opened for writing, not truncated: an immutable file, or one on a
// read-only file system, refuses here even the superuser, and is then not replaced either.
os::Handle OpenTargetForWriting(const std::string& target)
{
    os::Handle h;
    if (os::Open(target, os::OPEN_WRITE, &h) != 0)
        return os::kNoHandle;
    os::FileInfo info;
    if (os::Info(h, &info) != 0 || info.kind != os::Kind::Regular) {
        os::Close(h);
        return os::kNoHandle;
    }
    return h;
}

// A folder that takes no new file, or a target that cannot be renamed over (a file mounted on
// its own), still takes writing into the file itself, as a plain stream does.
os::Handle WriteInPlace(DosFile* f, const std::string& host)
{
    os::Handle h = f->target;
    f->target = os::kNoHandle;
    if (h == os::kNoHandle && os::CreateExclusive(host, 0666, &h) != 0)
        return os::kNoHandle;
    if (os::Truncate(h, 0) != 0) {
        os::Close(h);
        return os::kNoHandle;
    }
    return h;
}

// The stream stays empty where neither a temporary nor the target itself takes the text.
void OpenReplacement(const Dos::Resolved& r, DosFile* f)
{
    f->targetHost = r.exists ? RealTarget(r.host) : r.host;
    if (r.exists && (f->target = OpenTargetForWriting(f->targetHost)) == os::kNoHandle)
        return;
    std::string folder = dosfs::FolderOf(f->targetHost);
    dosfs::RemoveStaleTemporaries(folder);
    f->handle = OpenTemporary(folder, r.exists ? &r.info : nullptr, &f->tempHost);
    if (f->handle != os::kNoHandle) {
        f->tempSlot = os::AddTemporary(f->tempHost);
        return;
    }
    f->tempHost.clear();
    f->handle = WriteInPlace(f, f->targetHost);
}

// The complete temporary copied over the target's old content.
bool CopyInPlace(os::Handle temp, os::Handle target)
{
    if (target == os::kNoHandle || os::Truncate(target, 0) != 0)
        return false;
    char buffer[4096];
    for (uint64_t at = 0;;) {
        size_t n = 0, written = 0;
        if (os::ReadAt(temp, at, buffer, sizeof buffer, &n) != 0)
            return false;
        if (n == 0)
            break;
        if (os::WriteAt(target, at, buffer, n, &written) != 0)
            return false;
        at += n;
    }
    return os::Sync(target) == 0;
}

// What the stream holds for the host goes out.
bool Flush(DosFile* f)
{
    size_t written = 0;
    int error = f->out.empty() ? 0 : os::Write(f->handle, f->out.data(), f->out.size(), &written);
    f->out.clear();
    if (error)
        f->failed = true;
    return !error;
}

// "1 MiB" for the person reading the note.
std::string SizeText(uint32_t bytes)
{
    if (bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

DosFile::~DosFile()
{
    if (handle != os::kNoHandle)
        os::Close(handle);
    if (!tempHost.empty()) {
        os::Remove(tempHost);
        os::DropTemporary(tempSlot);
    }
    if (target != os::kNoHandle)
        os::Close(target);
}

bool Dos::MayWrite(const Resolved& r) const
{
    if (r.exists) {
        std::pair<uint64_t, uint64_t> id{r.info.device, r.info.inode};
        return !dosfs::IsReadOnly(r.info) && std::find(leftAlone_.begin(), leftAlone_.end(), id) == leftAlone_.end();
    }
    // What DOS does not see under that name (a FIFO, a socket, a device, a link to nothing) is
    // not a file of DOS's to write, and stays as it is.
    os::FileInfo info;
    return os::PathInfo(r.host, false, &info) != 0;
}

DosFile* Dos::Open(const char* path, const char* mode, bool replace, uint32_t maxBytes)
{
    Mode m;
    bool parsed = ParseMode(mode, &m);
    bool writing = m.kind != 'r' || m.update;
    // Only whole replacements are written beside the file; only reads are bounded.
    if (!parsed || (replace && (m.kind != 'w' || m.update)) || (maxBytes && writing)) {
        Fail(DOSERR_INVALID_ACCESS);
        return nullptr;
    }
    Resolved r;
    if (Resolve(path, writing, &r) != 0)
        return nullptr;
    if (r.ignored || r.dos.empty() || r.isDir || r.trailingSeparator) {
        Fail(r.ignored || r.isDir || r.dos.empty() ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND);
        return nullptr;
    }
    if (!r.exists && m.kind == 'r') {
        Fail(DOSERR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (writing && !MayWrite(r)) {
        Fail(DOSERR_ACCESS_DENIED);
        return nullptr;
    }
    auto file = std::make_unique<DosFile>();
    file->text = m.text;
    if (replace)
        OpenReplacement(r, file.get());
    else if (os::Open(r.host, HostFlags(m), &file->handle) != 0)
        file->handle = os::kNoHandle;
    os::FileInfo info;
    if (file->handle != os::kNoHandle && maxBytes && os::Info(file->handle, &info) == 0 && info.size > maxBytes) {
        leftAlone_.push_back({info.device, info.inode});
        HostNote(NoteKind::Warning, r.host + " is larger than " + SizeText(maxBytes) + ": not read, and left as it was");
        os::Close(file->handle);
        file->handle = os::kNoHandle;
    }
    if (file->handle == os::kNoHandle) {
        Fail(DOSERR_ACCESS_DENIED);
        return nullptr;
    }
    file->host = replace ? file->targetHost : r.host;
    file->writing = writing;
    return file.release();
}

DosFile* Dos::Fopen(const char* path, const char* mode) { return Open(path, mode, false); }
DosFile* Dos::FopenBounded(const char* path, const char* mode, uint32_t maxBytes)
{
    return Open(path, mode, false, maxBytes);
}
DosFile* Dos::FopenReplace(const char* path, const char* mode) { return Open(path, mode, true); }

namespace {

int NextByte(DosFile* f)
{
    if (f->inPos == f->in.size()) {
        if (f->inEnd || f->failed)
            return EOF;
        f->in.resize(4096);
        size_t got = 0;
        if (os::Read(f->handle, f->in.data(), f->in.size(), &got) != 0)
            f->failed = true;
        f->in.resize(got);
        f->inPos = 0;
        if (got == 0) {
            f->inEnd = true;
            return EOF;
        }
    }
    return f->in[f->inPos++];
}

// One byte of input as the stream gives it: in text mode CR LF becomes LF and Ctrl-Z ends it.
int GetByte(DosFile* f)
{
    if (!f->text)
        return NextByte(f);
    if (f->endSeen)
        return EOF;
    int c = f->pending != EOF ? f->pending : NextByte(f);
    f->pending = EOF;
    if (c == kCtrlZ) {
        f->endSeen = true;
        return EOF;
    }
    if (c == '\r') {
        int next = NextByte(f);
        if (next == '\n')
            return '\n';
        f->pending = next;   // a lone CR is an ordinary character
    }
    return c;
}

bool PutByte(DosFile* f, unsigned char c)
{
    if (f->text && c == '\n')
        f->out += '\r';
    f->out += static_cast<char>(c);
    return f->out.size() < 4096 || Flush(f);
}

}  // namespace

char* Dos::Fgets(char* buffer, int size, DosFile* f)
{
    if (!f || !buffer || size <= 0)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = GetByte(f);
        if (c == EOF)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n == 0 && size > 1 ? nullptr : buffer;
}

size_t Dos::Fread(void* buffer, size_t size, size_t count, DosFile* f)
{
    if (!f || size == 0 || count > SIZE_MAX / size)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    size_t total = size * count, n = 0;
    for (int c; n < total && (c = GetByte(f)) != EOF;)
        out[n++] = static_cast<unsigned char>(c);
    return n / size;
}

size_t Dos::Fwrite(const void* buffer, size_t size, size_t count, DosFile* f)
{
    if (!f || size == 0 || count > SIZE_MAX / size)
        return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t total = size * count, n = 0;
    while (n < total && PutByte(f, in[n]))
        ++n;
    if (n < total)
        f->failed = true;
    return n / size;
}

int Dos::Fputs(const char* text, DosFile* f)
{
    size_t length = text ? std::strlen(text) : 0;
    if (!f || Fwrite(text, 1, length, f) != length)
        return EOF;
    return 1;
}

int Dos::Fclose(DosFile* f)
{
    if (!f)
        return EOF;
    std::unique_ptr<DosFile> owner(f);
    bool ok = Flush(f) && !f->failed;
    if (f->tempHost.empty()) {
        os::Handle h = f->handle;
        f->handle = os::kNoHandle;
        ok = os::Close(h) == 0 && ok;
        if (ok)
            NoteHostFile(*f);
        return ok ? 0 : EOF;
    }
    // A replacement takes the old file's place only when it is complete; else the temporary
    // goes (the destructor removes it) and the old file stays as it was. Where it cannot take
    // the place, its text goes into the old file itself. One that a signal removed is a save
    // the program was asked to give up.
    ok = ok && os::Sync(f->handle) == 0 && os::TemporaryKept(f->tempSlot);
    if (ok && os::ReplaceByRename(f->tempHost, f->targetHost) == 0) {
        f->tempHost.clear();
        os::DropTemporary(f->tempSlot);
        NoteHostFile(*f);
        return 0;
    }
    ok = ok && CopyInPlace(f->handle, f->target);
    if (ok)
        NoteHostFile(*f);
    return ok ? 0 : EOF;
}

int Dos::Rename(const char* oldPath, const char* newPath)
{
    Resolved from, to;
    if (Resolve(oldPath, true, &from) != 0 || Resolve(newPath, true, &to) != 0)
        return -1;
    if (from.ignored || to.ignored || from.dos.empty() || to.dos.empty())
        return Fail(DOSERR_ACCESS_DENIED), -1;
    if (!from.exists)
        return Fail(DOSERR_FILE_NOT_FOUND), -1;
    if (from.drive != to.drive)
        return Fail(DOSERR_NOT_SAME_DEVICE), -1;
    // DOS never renames over an existing name.
    if (to.exists || os::ReplaceByRename(from.host, to.host) != 0)
        return Fail(DOSERR_ACCESS_DENIED), -1;
    return 0;
}

int Dos::Remove(const char* path)
{
    Resolved r;
    if (Resolve(path, true, &r) != 0)
        return -1;
    if (!r.exists && !r.ignored)
        return Fail(DOSERR_FILE_NOT_FOUND), -1;
    if (r.ignored || r.dos.empty() || r.isDir || dosfs::IsReadOnly(r.info) || os::Remove(r.host) != 0)
        return Fail(DOSERR_ACCESS_DENIED), -1;
    return 0;
}
