// Files through the wide calls, every handle opened with all three sharing modes: a file this
// program holds open may still be renamed over or removed (FILE_SHARE_DELETE), as on POSIX.
#include "os/file.h"

#include <cerrno>
#include <cstring>

#include "os/windows/wide.h"

namespace os {

using windows::LastErrno;
using windows::WidePath;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Locks stand for the whole file but sit far past any data, so that they keep other runs off
// without stopping anybody's reads and writes (Windows locks are mandatory on their bytes).
constexpr DWORD kLockOffsetHigh = 0x7FFFFFF0;

HANDLE H(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle Of(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<Handle>(h); }

// 100-nanosecond ticks since 1601 as seconds and nanoseconds since 1970.
void UnixTime(int64_t ticks, int64_t* seconds, int64_t* nanos)
{
    constexpr int64_t kEpoch = 116444736000000000LL;
    int64_t since = ticks - kEpoch;
    int64_t s = since / 10000000, rest = since % 10000000;
    if (rest < 0)
        rest += 10000000, --s;
    *seconds = s;
    *nanos = rest * 100;
}

int FromHandle(HANDLE h, FileInfo* info)
{
    BY_HANDLE_FILE_INFORMATION byHandle;
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandle(h, &byHandle) ||
        !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return LastErrno();
    const DWORD attributes = byHandle.dwFileAttributes;
    *info = FileInfo();
    info->kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::Link
               : (attributes & FILE_ATTRIBUTE_DIRECTORY)     ? Kind::Folder
               : GetFileType(h) == FILE_TYPE_DISK            ? Kind::Regular
                                                             : Kind::Other;
    info->size = (static_cast<uint64_t>(byHandle.nFileSizeHigh) << 32) | byHandle.nFileSizeLow;
    info->allocated = static_cast<uint64_t>(standard.AllocationSize.QuadPart);
    // The volume and the file's index: the same file under any name, where stat has no inode.
    info->device = byHandle.dwVolumeSerialNumber;
    info->inode = (static_cast<uint64_t>(byHandle.nFileIndexHigh) << 32) | byHandle.nFileIndexLow;
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info->permissions = (attributes & FILE_ATTRIBUTE_READONLY) ? (folder ? 0555 : 0444) : (folder ? 0777 : 0666);
    info->owner = 0;
    UnixTime(basic.LastWriteTime.QuadPart, &info->modifiedSeconds, &info->modifiedNanos);
    UnixTime(basic.ChangeTime.QuadPart, &info->changedSeconds, &info->changedNanos);
    return 0;
}

// Keeps the handle's position for the calls that name their own offset, as pread and pwrite do.
struct PositionKept {
    explicit PositionKept(HANDLE h) : h(h) { SetFilePointerEx(h, LARGE_INTEGER{}, &at, FILE_CURRENT); }
    ~PositionKept() { SetFilePointerEx(h, at, nullptr, FILE_BEGIN); }
    HANDLE h;
    LARGE_INTEGER at{};
};

int SeekTo(HANDLE h, uint64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) ? 0 : LastErrno();
}

}  // namespace

int Open(const std::string& path, unsigned flags, Handle* out)
{
    DWORD access = 0;
    if (flags & OPEN_READ) access |= GENERIC_READ;
    if (flags & OPEN_WRITE) access |= (flags & OPEN_APPEND) ? (FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES) : GENERIC_WRITE;
    DWORD disposition = (flags & OPEN_CREATE) ? OPEN_ALWAYS : OPEN_EXISTING;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & OPEN_NOFOLLOW) ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE h = CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return *out = kNoHandle, LastErrno();
    // Only plain files are opened as files: a device name ("CON", "NUL") is not one.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return *out = kNoHandle, EACCES;
    }
    if ((flags & OPEN_TRUNCATE) && !SetEndOfFile(h)) {
        int error = LastErrno();
        CloseHandle(h);
        return *out = kNoHandle, error;
    }
    *out = Of(h);
    return 0;
}

int CreateExclusive(const std::string& path, uint32_t permissions, Handle* out)
{
    HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return *out = kNoHandle, LastErrno();
    *out = Of(h);
    if ((permissions & 0222) == 0)
        SetPermissions(*out, permissions);
    return 0;
}

int Close(Handle handle) { return CloseHandle(H(handle)) ? 0 : LastErrno(); }

int Read(Handle handle, void* buffer, size_t size, size_t* got)
{
    DWORD n = 0;
    *got = 0;
    if (!ReadFile(H(handle), buffer, static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size), &n, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : LastErrno();
    *got = n;
    return 0;
}

int ReadAt(Handle handle, uint64_t offset, void* buffer, size_t size, size_t* got)
{
    PositionKept kept(H(handle));
    *got = 0;
    if (int error = SeekTo(H(handle), offset))
        return error;
    return Read(handle, buffer, size, got);
}

int Write(Handle handle, const void* buffer, size_t size, size_t* written)
{
    const char* bytes = static_cast<const char*>(buffer);
    *written = 0;
    while (*written < size) {
        size_t rest = size - *written;
        DWORD n = 0;
        if (!WriteFile(H(handle), bytes + *written, static_cast<DWORD>(rest > 0x40000000 ? 0x40000000 : rest), &n, nullptr))
            return LastErrno();
        if (n == 0)
            return ENOSPC;
        *written += n;
    }
    return 0;
}

int WriteAt(Handle handle, uint64_t offset, const void* buffer, size_t size, size_t* written)
{
    PositionKept kept(H(handle));
    *written = 0;
    if (int error = SeekTo(H(handle), offset))
        return error;
    return Write(handle, buffer, size, written);
}

int Truncate(Handle handle, uint64_t length)
{
    PositionKept kept(H(handle));
    if (int error = SeekTo(H(handle), length))
        return error;
    return SetEndOfFile(H(handle)) ? 0 : LastErrno();
}

int Sync(Handle handle) { return FlushFileBuffers(H(handle)) ? 0 : LastErrno(); }

// Windows knows only "read-only": a file without any write bit gets it.
// A file's owner on Windows is its security descriptor's, which a replacement keeps as the
// folder gives it: nothing to hand over.
int SetOwner(Handle, uint32_t, uint32_t) { return 0; }

int SetPermissions(Handle handle, uint32_t permissions)
{
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(H(handle), FileBasicInfo, &basic, sizeof basic))
        return LastErrno();
    DWORD attributes = basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if ((permissions & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == basic.FileAttributes)
        return 0;
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(H(handle), FileBasicInfo, &basic, sizeof basic) ? 0 : LastErrno();
}

int Info(Handle handle, FileInfo* info) { return FromHandle(H(handle), info); }

int PathInfo(const std::string& path, bool followLinks, FileInfo* info)
{
    // Backup semantics open folders too; reading the attributes needs no sharing from others.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *info = FileInfo();
        return LastErrno();
    }
    int error = FromHandle(h, info);
    CloseHandle(h);
    if (!error && followLinks && info->kind == Kind::Link)
        info->kind = Kind::Other;   // a link that no file answers for
    return error;
}

int Lock(Handle handle, bool wait)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (LockFileEx(H(handle), flags, 0, 1, 0, &at))
        return 0;
    return GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING ? EWOULDBLOCK : LastErrno();
}

int Unlock(Handle handle)
{
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    return UnlockFileEx(H(handle), 0, 1, 0, &at) ? 0 : LastErrno();
}

// Windows locks no folder handle, so the folder's lock is held on a file in it that goes with
// the last handle (a crash included): a dot name, which DOS never lists. A run letting go of it
// just now leaves it being deleted for a moment; the open is then tried again.
int OpenFolder(const std::string& path, Handle* out)
{
    const std::wstring lockFile = WidePath(path + "/.envtune-lock");
    for (int attempt = 0;; ++attempt) {
        HANDLE h = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            *out = Of(h);
            return 0;
        }
        if (GetLastError() != ERROR_ACCESS_DENIED || attempt == 10)
            return *out = kNoHandle, LastErrno();
        Sleep(10);
    }
}

namespace {
// FILE_RENAME_INFO as SetFileInformationByHandle takes it for FileRenameInfoEx (Windows 10
// 1709 on), which older headers lack.
struct RenameInfoEx {
    DWORD flags;
    HANDLE root;
    DWORD nameBytes;
    wchar_t name[1];
};
constexpr DWORD kReplaceIfExists = 0x1, kPosixSemantics = 0x2;
constexpr int kFileRenameInfoEx = 22;

// The rename by the source's handle with POSIX semantics: it also replaces a file that is still
// open (with FILE_SHARE_DELETE, as every handle of ours is), where MoveFileExW may refuse.
int RenameOverOpen(const std::wstring& from, const std::wstring& to)
{
    HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastErrno();
    std::vector<char> buffer(sizeof(RenameInfoEx) + to.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
    info->flags = kReplaceIfExists | kPosixSemantics;
    info->root = nullptr;
    info->nameBytes = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->name, to.data(), to.size() * sizeof(wchar_t));
    BOOL done = SetFileInformationByHandle(h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileRenameInfoEx), info,
                                           static_cast<DWORD>(buffer.size()));
    int error = done ? 0 : LastErrno();
    if (done)
        FlushFileBuffers(h);
    CloseHandle(h);
    return error;
}
}  // namespace

// std::rename refuses to replace an existing file here; MoveFileExW replaces it and is on the
// disk before it returns.
int ReplaceByRename(const std::string& from, const std::string& to)
{
    const std::wstring wideFrom = WidePath(from), wideTo = WidePath(to);
    // The new file keeps what DOS and Explorer know the old one by: hidden, system.
    const DWORD old = GetFileAttributesW(wideTo.c_str()), kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (old != INVALID_FILE_ATTRIBUTES && (old & kept))
        SetFileAttributesW(wideFrom.c_str(),
                           (GetFileAttributesW(wideFrom.c_str()) & ~(kept | FILE_ATTRIBUTE_NORMAL)) | (old & kept));
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD refused = GetLastError();
    if (refused != ERROR_ACCESS_DENIED && refused != ERROR_SHARING_VIOLATION)
        return windows::ErrnoOf(refused);
    // The old file is still open somewhere, with deleting shared (our own handle on it).
    if (RenameOverOpen(wideFrom, wideTo) == 0)
        return 0;
    // Windows says "access denied" also where another program has the file open without
    // sharing it: asking to delete it tells the two apart.
    HANDLE probe = CreateFileW(wideTo.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : windows::ErrnoOf(refused);
    CloseHandle(probe);
    return windows::ErrnoOf(refused);
}

int Remove(const std::string& path) { return DeleteFileW(WidePath(path).c_str()) ? 0 : LastErrno(); }

int FolderNames(const std::string& path, std::vector<std::string>* names)
{
    names->clear();
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((WidePath(path) + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastErrno();
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names->push_back(windows::Narrow(name));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return 0;
}

std::string RealPath(const std::string& path)
{
    HANDLE h = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    wchar_t buffer[32768];
    DWORD n = GetFinalPathNameByHandleW(h, buffer, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= 32768)
        return std::string();
    std::wstring real(buffer, n);
    if (real.rfind(L"\\\\?\\UNC\\", 0) == 0)
        real = L"\\\\" + real.substr(8);
    else if (real.rfind(L"\\\\?\\", 0) == 0)
        real = real.substr(4);
    std::string out = windows::Narrow(real);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    // A drive's root keeps its slash ("C:/"), every other folder goes without one.
    if (out.size() > 3 && out.back() == '/')
        out.pop_back();
    return out;
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }
// Files on Windows carry no owner that the machine compares: every run is the same user here.
uint32_t EffectiveUser() { return 0; }

std::string ErrorText(int code)
{
    if (code == EBUSY)
        return "the file is open in another program";
    return std::strerror(code);
}

bool OutOfSpace(int code) { return code == ENOSPC; }

}  // namespace os
