// Files on the host: the few operations a save and a read need, on plain handles. Every call
// answers 0 or an error code as the C library's errno names it (<cerrno>), so that callers can
// tell a full disk from a refusal; ErrorText gives the system's own words for one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

using Handle = intptr_t;
constexpr Handle kNoHandle = -1;

enum class Kind : uint8_t { Missing, Regular, Folder, Link, Fifo, Device, Socket, Other };

// What the host knows of a file, in the terms the machine uses.
struct FileInfo {
    Kind kind = Kind::Missing;
    uint64_t size = 0;
    uint64_t allocated = 0;      // bytes the file's blocks hold on the disk
    uint64_t device = 0, inode = 0;   // identity: the same file under any name
    uint32_t permissions = 0;    // the rwx bits of owner, group and others (0777 form)
    uint32_t owner = 0, group = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanos = 0;
    int64_t changedSeconds = 0;  // of the file's record (names, links, mode)
    int64_t changedNanos = 0;
};
inline bool SameFile(const FileInfo& a, const FileInfo& b) { return a.device == b.device && a.inode == b.inode; }

// Open flags.
constexpr unsigned OPEN_READ = 1, OPEN_WRITE = 2, OPEN_CREATE = 4, OPEN_TRUNCATE = 8, OPEN_APPEND = 16,
                   OPEN_NOFOLLOW = 32;

int Open(const std::string& path, unsigned flags, Handle* out);
// A new file that no other name or process had: fails with EEXIST when the name is taken.
int CreateExclusive(const std::string& path, uint32_t permissions, Handle* out);
int Close(Handle handle);
// Reads up to size bytes from the handle's position; *got is 0 at the end.
int Read(Handle handle, void* buffer, size_t size, size_t* got);
// Writes all of it (a short write is taken up again); *written says how far it came.
int Write(Handle handle, const void* buffer, size_t size, size_t* written);
int WriteAt(Handle handle, uint64_t offset, const void* buffer, size_t size, size_t* written);
int ReadAt(Handle handle, uint64_t offset, void* buffer, size_t size, size_t* got);
int Truncate(Handle handle, uint64_t length);
int Sync(Handle handle);
int SetPermissions(Handle handle, uint32_t permissions);
// Gives the file to a user and group (a file of another user replaced by the superuser stays
// theirs); a host without owners takes it as done.
int SetOwner(Handle handle, uint32_t owner, uint32_t group);
int Info(Handle handle, FileInfo* info);
// A name's file; with followLinks false a link is reported as a link.
int PathInfo(const std::string& path, bool followLinks, FileInfo* info);

// An advisory lock between processes, held until released or the handle closed; with wait
// false, EWOULDBLOCK when another holds it.
int Lock(Handle handle, bool wait);
int Unlock(Handle handle);
// A folder opened to hold a lock on it (no reading through the handle).
int OpenFolder(const std::string& path, Handle* out);

// Puts from in to's place in one step; to's old file goes.
int ReplaceByRename(const std::string& from, const std::string& to);
int Remove(const std::string& path);
// The names in a folder, "." and ".." left out.
int FolderNames(const std::string& path, std::vector<std::string>* names);
// The path with every link and "." or ".." resolved; empty where it names nothing.
std::string RealPath(const std::string& path);

// A handle closed with its owner.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(Handle handle) : handle_(handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    Handle Get() const { return handle_; }
    void Reset(Handle handle = kNoHandle)
    {
        if (handle_ != kNoHandle)
            Close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = kNoHandle;
};

// For the names and owners of temporaries: this process's id and the user its files belong to.
long ProcessId();
uint32_t EffectiveUser();

std::string ErrorText(int code);
// Out of space, of inodes or of the user's quota: what only a fuller disk causes.
bool OutOfSpace(int code);

}  // namespace os
