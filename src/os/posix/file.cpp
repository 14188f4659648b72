/*
 * Carries out file, lock and rename operations through POSIX calls on a descriptor held as a
 * Handle. The operations report 0 or an errno value and put results in out parameters, so the
 * return is tested first. Details from handles and from paths go through one conversion, which
 * folder listings share. Read returns after one successful read, while ReadAt, Write and WriteAt
 * loop until done or stopped.
 */
#include "os/file.h"

#include "os/posix/stat_info.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {

int Fd(Handle handle) { return static_cast<int>(handle); }
// Falls back to EIO so that a failed call can never return 0, which callers read as success.
int Err() { return errno ? errno : EIO; }


}  // namespace

namespace posix {
void FromStat(const struct stat& st, FileInfo* info)
{
    info->kind = S_ISREG(st.st_mode) ? Kind::Regular
               : S_ISDIR(st.st_mode) ? Kind::Folder
               : S_ISLNK(st.st_mode) ? Kind::Link
               : S_ISFIFO(st.st_mode) ? Kind::Fifo
               : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? Kind::Device
               : S_ISSOCK(st.st_mode) ? Kind::Socket
                                     : Kind::Other;
    info->size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    info->allocated = static_cast<uint64_t>(st.st_blocks) * 512;   // st_blocks counts 512-byte units
    info->device = st.st_dev;
    info->inode = st.st_ino;
    // Drops the file type bits and keeps the set-id and sticky bits: 0100644 becomes 0644.
    info->permissions = st.st_mode & 07777;
    info->owner = st.st_uid;
    info->group = st.st_gid;
    info->modifiedSeconds = st.st_mtim.tv_sec;
    info->modifiedNanos = st.st_mtim.tv_nsec;
    info->changedSeconds = st.st_ctim.tv_sec;
    info->changedNanos = st.st_ctim.tv_nsec;
}
}  // namespace posix

using posix::FromStat;

int Open(const std::string& path, unsigned flags, Handle* out)
{
    int mode = (flags & OPEN_READ) && (flags & OPEN_WRITE) ? O_RDWR : (flags & OPEN_WRITE) ? O_WRONLY : O_RDONLY;
    if (flags & OPEN_CREATE) mode |= O_CREAT;
    if (flags & OPEN_TRUNCATE) mode |= O_TRUNC;
    if (flags & OPEN_APPEND) mode |= O_APPEND;
    if (flags & OPEN_NOFOLLOW) mode |= O_NOFOLLOW;
    // A FIFO or a device named like a file must not hold the program at its open.
    int fd = open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return *out = kNoHandle, Err();
    // O_NONBLOCK was for the open alone; left on, later reads of a FIFO or device could fail with
    // EAGAIN instead of waiting.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    *out = fd;
    return 0;
}

int CreateExclusive(const std::string& path, uint32_t permissions, Handle* out)
{
    // O_EXCL gives EEXIST when the name is taken, even by a dangling link; the umask still clears
    // bits from permissions.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions & 07777);
    if (fd < 0)
        return *out = kNoHandle, Err();
    *out = fd;
    return 0;
}

// Not repeated on EINTR: Linux has freed the descriptor by then, and a second close could hit one
// just reused.
int Close(Handle handle) { return close(Fd(handle)) == 0 ? 0 : Err(); }

int Read(Handle handle, void* buffer, size_t size, size_t* got)
{
    for (;;) {
        ssize_t n = read(Fd(handle), buffer, size);
        // One read may give fewer bytes than asked; for a nonzero size, 0 bytes with a return of 0
        // means end of file.
        if (n >= 0)
            return *got = static_cast<size_t>(n), 0;
        if (errno != EINTR)
            return *got = 0, Err();
    }
}

int ReadAt(Handle handle, uint64_t offset, void* buffer, size_t size, size_t* got)
{
    *got = 0;
    while (*got < size) {
        // Asked for 10 bytes at 100 and given 4, the next turn reads 6 at 104; the handle's own
        // position does not move. At end of file the call succeeds with *got below size.
        ssize_t n = pread(Fd(handle), static_cast<char*>(buffer) + *got, size - *got, static_cast<off_t>(offset + *got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Err();
        if (n == 0)
            break;
        *got += static_cast<size_t>(n);
    }
    return 0;
}

int Write(Handle handle, const void* buffer, size_t size, size_t* written)
{
    *written = 0;
    while (*written < size) {
        ssize_t n = write(Fd(handle), static_cast<const char*>(buffer) + *written, size - *written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and could repeat without end, so it counts as a full
        // disk; *written keeps what went out before.
        if (n <= 0)
            return n == 0 ? ENOSPC : Err();
        *written += static_cast<size_t>(n);
    }
    return 0;
}

int WriteAt(Handle handle, uint64_t offset, const void* buffer, size_t size, size_t* written)
{
    *written = 0;
    while (*written < size) {
        ssize_t n = pwrite(Fd(handle), static_cast<const char*>(buffer) + *written, size - *written,
                           static_cast<off_t>(offset + *written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? ENOSPC : Err();
        *written += static_cast<size_t>(n);
    }
    return 0;
}

int Truncate(Handle handle, uint64_t length)
{
    while (ftruncate(Fd(handle), static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return Err();
    }
    return 0;
}

int Sync(Handle handle) { return fsync(Fd(handle)) == 0 ? 0 : Err(); }

int SetPermissions(Handle handle, uint32_t permissions)
{
    return fchmod(Fd(handle), permissions & 07777) == 0 ? 0 : Err();
}

int SetOwner(Handle handle, uint32_t owner, uint32_t group)
{
    // An id of 0xFFFFFFFF converts to -1, which leaves that owner or group unchanged.
    return fchown(Fd(handle), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : Err();
}

int Info(Handle handle, FileInfo* info)
{
    struct stat st;
    if (fstat(Fd(handle), &st) != 0)
        return *info = FileInfo{}, Err();
    FromStat(st, info);
    return 0;
}

int PathInfo(const std::string& path, bool followLinks, FileInfo* info)
{
    struct stat st;
    // With followLinks false a link is described itself, as Kind::Link; a failure resets *info to
    // its defaults.
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return *info = FileInfo{}, Err();
    FromStat(st, info);
    return 0;
}

// flock: the lock belongs to the open file description, not the process, so two handles of one
// program exclude each other as two programs do, a folder takes one as a file does, and the
// kernel drops it with the last handle, however the program ended.
int Lock(Handle handle, bool wait)
{
    for (;;) {
        if (flock(Fd(handle), LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return 0;
        // EWOULDBLOCK, expected only without wait, tells the caller that another handle holds the
        // lock; a signal just starts the attempt again.
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? EWOULDBLOCK : Err();
    }
}

int Unlock(Handle handle) { return flock(Fd(handle), LOCK_UN) == 0 ? 0 : Err(); }

int OpenFolder(const std::string& path, Handle* out)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return *out = kNoHandle, Err();
    *out = fd;
    return 0;
}

int ReplaceByRename(const std::string& from, const std::string& to)
{
    // Replaces an existing target in one step, so readers see the old or the new file; across file
    // systems it fails with EXDEV.
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : Err();
}

int Remove(const std::string& path) { return unlink(path.c_str()) == 0 ? 0 : Err(); }

int FolderNames(const std::string& path, std::vector<std::string>* names)
{
    // Emptied first, so a folder that cannot be opened leaves no earlier names behind; the order
    // is whatever readdir gives.
    names->clear();
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return Err();
    while (dirent* d = readdir(dir)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names->push_back(d->d_name);
    }
    closedir(dir);
    return 0;
}

std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result, freed below; a path it cannot resolve
    // gives an empty string.
    char* real = realpath(path.c_str(), nullptr);
    std::string out = real ? real : "";
    std::free(real);
    return out;
}

long ProcessId() { return static_cast<long>(getpid()); }
uint32_t EffectiveUser() { return static_cast<uint32_t>(geteuid()); }

std::string ErrorText(int code) { return std::strerror(code); }

bool OutOfSpace(int code) { return code == ENOSPC || code == EDQUOT; }

}  // namespace os
