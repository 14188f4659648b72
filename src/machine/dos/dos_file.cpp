// The C library's file streams over DOS paths. Text mode keeps files DOS text files: LF goes out
// as CR LF, CR LF comes in as LF, and Ctrl-Z ends the input.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "machine/notes/host_notes.h"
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

// What the stream holds for the host goes out.
bool Flush(DosFile* f)
{
    size_t written = 0;
    int error = f->out.empty() ? 0 : f->ops->Write(f->handle, f->out.data(), f->out.size(), &written);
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
    if (!tempHost.empty()) {
        // Removed while still locked, so no other run's sweep takes a part for its own.
        os::HostSignalHold hold(*ops);
        ops->Remove(tempHost);
        ops->DropTemporary(tempSlot);
    }
    if (handle != os::kNoHandle)
        ops->Close(handle);
    if (target != os::kNoHandle)
        ops->Close(target);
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
    return host_->PathInfo(r.host, false, &info) != 0;
}

DosFile* Dos::Open(const char* path, const char* mode, bool replace, uint32_t maxBytes)
{
    Mode m;
    bool parsed = ParseMode(mode, &m);
    bool writing = m.kind != 'r' || m.update;
    // Only whole replacements are written beside the file; reads and replacements are bounded.
    if (!parsed || (replace && (m.kind != 'w' || m.update)) || (maxBytes && writing && !replace)) {
        Fail(DOSERR_INVALID_ACCESS);
        return nullptr;
    }
    Resolved r;
    if (int16_t error = Resolve(path, writing, &r)) {
        bool missing = error == DOSERR_PATH_NOT_FOUND || error == DOSERR_FILE_NOT_FOUND;
        bool drive = error == DOSERR_FAIL_ON_INT24 || error == DOSERR_INVALID_DRIVE;
        return Refuse(replace, nullptr, path, error,
                      missing ? os::ErrorText(ENOENT) : drive ? NotReadyReason(path) : os::ErrorText(EACCES));
    }
    if (r.ignored)
        return Refuse(replace, &r, path, DOSERR_ACCESS_DENIED, NotReadyReason(path));
    if (r.dos.empty() || r.isDir || r.trailingSeparator) {
        bool denied = r.isDir || r.dos.empty();
        return Refuse(replace, &r, path, denied ? DOSERR_ACCESS_DENIED : DOSERR_PATH_NOT_FOUND,
                      os::ErrorText(r.isDir ? EISDIR : denied ? EACCES : ENOTDIR));
    }
    if (!r.exists && m.kind == 'r') {
        Fail(DOSERR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (writing && !MayWrite(r)) {
        // A file too large to have been read was named as left alone already.
        if (LeftAlone(r))
            return Fail(DOSERR_ACCESS_DENIED), nullptr;
        std::string inTheWay = r.exists ? std::string() : InTheWay(r);
        return Refuse(replace, &r, path, DOSERR_ACCESS_DENIED, inTheWay.empty() ? os::ErrorText(EACCES) : inTheWay);
    }
    if (writing && !r.exists) {
        // A name that DOS does not see but that spells this one (NOTE.ENV a FIFO, note.env
        // made by the program) would give one DOS name two host files.
        std::string inTheWay = InTheWay(r);
        if (!inTheWay.empty())
            return Refuse(replace, &r, path, DOSERR_ACCESS_DENIED, inTheWay);
    }
    auto file = std::make_unique<DosFile>(*host_);
    file->text = m.text;
    if (replace) {
        file->limit = maxBytes;
        if (int16_t error = OpenReplacement(r, file.get())) {
            Fail(error);
            return nullptr;
        }
        file->host = file->targetHost;
        file->writing = true;
        return file.release();
    }
    if (host_->Open(r.host, HostFlags(m), &file->handle) != 0)
        file->handle = os::kNoHandle;
    file->limit = maxBytes;
    os::FileInfo& info = file->opened;
    if (file->handle != os::kNoHandle && maxBytes && host_->Info(file->handle, &info) == 0 && info.size > maxBytes) {
        LeaveAlone(r.host, info, "is larger than " + SizeText(maxBytes) + ": not read, and left as it was");
        host_->Close(file->handle);
        file->handle = os::kNoHandle;
    }
    if (file->handle == os::kNoHandle) {
        Fail(DOSERR_ACCESS_DENIED);
        return nullptr;
    }
    file->host = r.host;
    file->writing = writing;
    return file.release();
}

void Dos::LeaveAlone(const std::string& host, const os::FileInfo& info, const std::string& why)
{
    leftAlone_.push_back({info.device, info.inode});
    HostNote(NoteKind::Warning, "", host, " " + why);
}

bool Dos::LeftAlone(const Resolved& r) const
{
    std::pair<uint64_t, uint64_t> id{r.info.device, r.info.inode};
    return r.exists && std::find(leftAlone_.begin(), leftAlone_.end(), id) != leftAlone_.end();
}

std::string Dos::HostPathGuess(const char* path) const
{
    // Where the file would be, for the message: the drive's folder and the path as spelled.
    uint8_t d = currentDrive_;
    std::string text = path ? path : "";
    if (text.size() >= 2 && text[1] == ':') {
        d = static_cast<uint8_t>(dosfs::Upper(text.substr(0, 1))[0] - 'A');
        text = text.substr(2);
    }
    if (d >= 26 || !drives_[d].mapped)
        return path ? path : "";
    std::string host = drives_[d].host;
    if (text.empty() || (text[0] != '\\' && text[0] != '/')) {
        for (const std::string& c : drives_[d].cwd)
            host += "/" + c;
        host += "/";
    }
    for (char c : text)
        host += c == '\\' ? '/' : c;
    return host;
}

DosFile* Dos::Fopen(const char* path, const char* mode) { return Open(path, mode, false); }
DosFile* Dos::FopenBounded(const char* path, const char* mode, uint32_t maxBytes)
{
    return Open(path, mode, false, maxBytes);
}
DosFile* Dos::FopenReplace(const char* path, const char* mode, uint32_t maxBytes)
{
    return Open(path, mode, true, maxBytes);
}

namespace {

int NextByte(DosFile* f)
{
    if (f->inPos == f->in.size()) {
        if (f->inEnd || f->failed)
            return EOF;
        // A file that grows while it is read, or one that says it is empty and never ends, is
        // read no further than the bound it was opened with.
        if (f->limit && f->taken > f->limit) {
            f->failed = f->tooLarge = true;
            return EOF;
        }
        f->in.resize(4096);
        size_t got = 0;
        if (int error = f->ops->Read(f->handle, f->in.data(), f->in.size(), &got)) {
            f->failed = true;
            f->readError = error;
        }
        f->in.resize(got);
        f->inPos = 0;
        f->taken += got;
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

// A replacement holds its whole text until the close.
bool PutByte(DosFile* f, unsigned char c)
{
    if (f->text && c == '\n')
        f->out += '\r';
    f->out += static_cast<char>(c);
    return f->replace || f->out.size() < 4096 || Flush(f);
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
    if (f->replace)
        return f->failed ? EOF : CloseReplacement(f);
    // A bounded read is one to be written back: what was not read whole is not written over.
    if (f->tooLarge) {
        LeaveAlone(f->host, f->opened, "is larger than " + SizeText(static_cast<uint32_t>(f->limit)) +
                                           ": not read, and left as it was");
    } else if (f->limit && f->readError) {
        LeaveAlone(f->host, f->opened, "could not be read (" + os::ErrorText(f->readError) + "): left as it was");
    }
    bool ok = Flush(f) && !f->failed;
    os::Handle h = f->handle;
    f->handle = os::kNoHandle;
    ok = host_->Close(h) == 0 && ok;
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
    if (to.exists || host_->ReplaceByRename(from.host, to.host) != 0)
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
    if (r.ignored || r.dos.empty() || r.isDir || dosfs::IsReadOnly(r.info) || host_->Remove(r.host) != 0)
        return Fail(DOSERR_ACCESS_DENIED), -1;
    return 0;
}
