// The C library's file streams over DOS paths. Text mode keeps files DOS text files: LF goes out
// as CR LF, CR LF comes in as LF, and Ctrl-Z ends the input.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "machine/host_notes.h"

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

const char* HostMode(const Mode& m)
{
    if (m.kind == 'r') return m.update ? "r+b" : "rb";
    if (m.kind == 'w') return m.update ? "w+b" : "wb";
    return m.update ? "a+b" : "ab";
}

// A temporary file beside the target, with the mode the target has (or the one a new file gets).
// Opened for reading too: when it cannot take the target's place, its text is copied there.
FILE* OpenTemporary(const std::string& folder, const struct stat* target, std::string* tempHost)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *tempHost = dosfs::TemporaryName(folder, ++counter);
        int fd = open(tempHost->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return nullptr;
        if (target)
            fchmod(fd, target->st_mode & 07777);
        FILE* file = fdopen(fd, "w+b");
        if (!file) {
            close(fd);
            unlink(tempHost->c_str());
        }
        return file;
    }
    return nullptr;
}

std::string RealTarget(const std::string& host)
{
    // A symbolic link in the drive is followed: the file it names is the one replaced. The
    // folders on the way need no resolving: the temporary is made beside the name either way.
    struct stat st;
    if (lstat(host.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))
        return host;
    char* real = realpath(host.c_str(), nullptr);
    std::string out = real ? real : host;
    std::free(real);
    return out;
}

// The existing target opened for writing, not truncated: an immutable file, or one on a
// read-only file system, refuses here even the superuser, and is then not replaced either.
int OpenTargetForWriting(const std::string& target)
{
    int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        return -1;
    }
    return fd;
}

// A folder that takes no new file, or a target that cannot be renamed over (a file mounted on
// its own), still takes writing into the file itself, as a plain stream does.
FILE* WriteInPlace(DosFile* f, const std::string& host)
{
    int fd = f->targetFd;
    f->targetFd = -1;
    if (fd < 0)
        fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file)
        close(fd);
    return file;
}

// The stream stays empty where neither a temporary nor the target itself takes the text.
void OpenReplacement(const Dos::Resolved& r, DosFile* f)
{
    f->targetHost = r.exists ? RealTarget(r.host) : r.host;
    if (r.exists && (f->targetFd = OpenTargetForWriting(f->targetHost)) < 0)
        return;
    std::string folder = dosfs::FolderOf(f->targetHost);
    dosfs::RemoveStaleTemporaries(folder);
    f->file.reset(OpenTemporary(folder, r.exists ? &r.st : nullptr, &f->tempHost));
    if (f->file) {
        f->tempSlot = dosfs::RegisterTemporary(f->tempHost);
        return;
    }
    f->tempHost.clear();
    f->file.reset(WriteInPlace(f, f->targetHost));
}

// The complete temporary copied over the target's old content.
bool CopyInPlace(FILE* temp, int targetFd)
{
    if (targetFd < 0 || std::fseek(temp, 0, SEEK_SET) != 0 || ftruncate(targetFd, 0) != 0)
        return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, temp)) > 0;) {
        for (size_t done = 0; done < n;) {
            ssize_t w = write(targetFd, buffer + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += static_cast<size_t>(w);
        }
    }
    return !std::ferror(temp) && fsync(targetFd) == 0;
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
        file.reset();
        unlink(tempHost.c_str());
        dosfs::ReleaseTemporary(tempSlot);
    }
    if (targetFd >= 0)
        close(targetFd);
}

bool Dos::MayWrite(const Resolved& r) const
{
    if (r.exists) {
        std::pair<uint64_t, uint64_t> id{r.st.st_dev, r.st.st_ino};
        return !dosfs::IsReadOnly(r.st) && std::find(leftAlone_.begin(), leftAlone_.end(), id) == leftAlone_.end();
    }
    // What DOS does not see under that name (a FIFO, a socket, a device, a link to nothing) is
    // not a file of DOS's to write, and stays as it is.
    struct stat st;
    return lstat(r.host.c_str(), &st) != 0;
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
    else
        file->file.reset(std::fopen(r.host.c_str(), HostMode(m)));
    struct stat st;
    if (file->file && maxBytes && fstat(fileno(file->file.get()), &st) == 0 && st.st_size > off_t{maxBytes}) {
        leftAlone_.push_back({st.st_dev, st.st_ino});
        HostNote(NoteKind::Warning, r.host + " is larger than " + SizeText(maxBytes) + ": not read, and left as it was");
        file->file.reset();
    }
    if (!file->file) {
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

// One byte of input as the stream gives it: in text mode CR LF becomes LF and Ctrl-Z ends it.
int GetByte(DosFile* f)
{
    if (!f->text)
        return std::fgetc(f->file.get());
    if (f->endSeen)
        return EOF;
    int c = f->pending != EOF ? f->pending : std::fgetc(f->file.get());
    f->pending = EOF;
    if (c == kCtrlZ) {
        f->endSeen = true;
        return EOF;
    }
    if (c == '\r') {
        int next = std::fgetc(f->file.get());
        if (next == '\n')
            return '\n';
        f->pending = next;   // a lone CR is an ordinary character
    }
    return c;
}

bool PutByte(DosFile* f, unsigned char c)
{
    if (f->text && c == '\n' && std::fputc('\r', f->file.get()) == EOF)
        return false;
    return std::fputc(c, f->file.get()) != EOF;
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
    if (std::ferror(f->file.get()))
        f->failed = true;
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
    if (std::ferror(f->file.get()))
        f->failed = true;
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
    FILE* file = f->file.get();
    bool ok = !f->failed && !std::ferror(file) && std::fflush(file) == 0;
    if (f->tempHost.empty()) {
        f->file.release();
        ok = std::fclose(file) == 0 && ok;
        if (ok)
            NoteHostFile(*f);
        return ok ? 0 : EOF;
    }
    // A replacement takes the old file's place only when it is complete; else the temporary
    // goes (the destructor removes it) and the old file stays as it was. Where it cannot take
    // the place, its text goes into the old file itself. One that a signal removed is a save
    // the program was asked to give up.
    ok = ok && fsync(fileno(file)) == 0 && dosfs::TemporaryKept(f->tempSlot);
    if (ok && rename(f->tempHost.c_str(), f->targetHost.c_str()) == 0) {
        f->tempHost.clear();
        dosfs::ReleaseTemporary(f->tempSlot);
        NoteHostFile(*f);
        return 0;
    }
    ok = ok && CopyInPlace(file, f->targetFd);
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
    if (to.exists || rename(from.host.c_str(), to.host.c_str()) != 0)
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
    if (r.ignored || r.dos.empty() || r.isDir || dosfs::IsReadOnly(r.st) || unlink(r.host.c_str()) != 0)
        return Fail(DOSERR_ACCESS_DENIED), -1;
    return 0;
}
