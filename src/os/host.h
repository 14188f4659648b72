// The calls that saves, listings, locks and signals make, as one small interface that the
// machine holds. The system's own (SystemHost) hands each call to os/posix or os/windows; a test
// puts its own in place at run time to fail a call, record them or cut the power after one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/folder.h"
#include "os/signals.h"

namespace os {

class Host {
public:
    virtual ~Host() = default;

    // Files (os/file.h).
    virtual int Open(const std::string& path, unsigned flags, Handle* out) { return os::Open(path, flags, out); }
    virtual int CreateExclusive(const std::string& path, uint32_t permissions, Handle* out)
    {
        return os::CreateExclusive(path, permissions, out);
    }
    virtual int Close(Handle handle) { return os::Close(handle); }
    virtual int Read(Handle handle, void* buffer, size_t size, size_t* got) { return os::Read(handle, buffer, size, got); }
    virtual int Write(Handle handle, const void* buffer, size_t size, size_t* written)
    {
        return os::Write(handle, buffer, size, written);
    }
    virtual int WriteAt(Handle handle, uint64_t offset, const void* buffer, size_t size, size_t* written)
    {
        return os::WriteAt(handle, offset, buffer, size, written);
    }
    virtual int ReadAt(Handle handle, uint64_t offset, void* buffer, size_t size, size_t* got)
    {
        return os::ReadAt(handle, offset, buffer, size, got);
    }
    virtual int Truncate(Handle handle, uint64_t length) { return os::Truncate(handle, length); }
    virtual int Sync(Handle handle) { return os::Sync(handle); }
    virtual int SetPermissions(Handle handle, uint32_t permissions) { return os::SetPermissions(handle, permissions); }
    virtual int SetOwner(Handle handle, uint32_t owner, uint32_t group) { return os::SetOwner(handle, owner, group); }
    virtual int Info(Handle handle, FileInfo* info) { return os::Info(handle, info); }
    virtual int PathInfo(const std::string& path, bool followLinks, FileInfo* info)
    {
        return os::PathInfo(path, followLinks, info);
    }
    virtual int Lock(Handle handle, bool wait) { return os::Lock(handle, wait); }
    virtual int Unlock(Handle handle) { return os::Unlock(handle); }
    virtual int OpenFolder(const std::string& path, Handle* out) { return os::OpenFolder(path, out); }
    virtual int ReplaceByRename(const std::string& from, const std::string& to) { return os::ReplaceByRename(from, to); }
    virtual int Remove(const std::string& path) { return os::Remove(path); }
    virtual int FolderNames(const std::string& path, std::vector<std::string>* names)
    {
        return os::FolderNames(path, names);
    }
    virtual std::string RealPath(const std::string& path) { return os::RealPath(path); }
    virtual uint32_t EffectiveUser() { return os::EffectiveUser(); }

    // Folders (os/folder.h).
    virtual int ListFolder(const std::string& path, const std::function<void(FolderEntry&&)>& each)
    {
        return os::ListFolder(path, each);
    }
    virtual bool MayList(const std::string& path) { return os::MayList(path); }
    virtual std::string NameAsStored(const std::string& folder, const std::string& name)
    {
        return os::NameAsStored(folder, name);
    }

    // Signals and the temporaries they remove (os/signals.h).
    virtual void HoldSignals() { os::HoldSignals(); }
    virtual void ReleaseSignals() { os::ReleaseSignals(); }
    virtual int AddTemporary(const std::string& path) { return os::AddTemporary(path); }
    virtual bool TemporaryKept(int slot) { return os::TemporaryKept(slot); }
    virtual void DropTemporary(int slot) { os::DropTemporary(slot); }

    // Waiting, as a save waits for another run's lock, and a line for the user at once.
    virtual void Pause(unsigned milliseconds);
    virtual void Tell(const std::string& line);
};

// The system's own calls.
Host& SystemHost();

// Holds the host's signals for a scope.
class HostSignalHold {
public:
    explicit HostSignalHold(Host& host) : host_(host) { host_.HoldSignals(); }
    ~HostSignalHold() { host_.ReleaseSignals(); }
    HostSignalHold(const HostSignalHold&) = delete;
    HostSignalHold& operator=(const HostSignalHold&) = delete;

private:
    Host& host_;
};

// A handle closed through its host with its owner.
class HostHandle {
public:
    explicit HostHandle(Host& host, Handle handle = kNoHandle) : host_(&host), handle_(handle) {}
    ~HostHandle() { Reset(); }
    HostHandle(const HostHandle&) = delete;
    HostHandle& operator=(const HostHandle&) = delete;
    Handle Get() const { return handle_; }
    void Reset(Handle handle = kNoHandle)
    {
        if (handle_ != kNoHandle)
            host_->Close(handle_);
        handle_ = handle;
    }
    Handle Release()
    {
        Handle h = handle_;
        handle_ = kNoHandle;
        return h;
    }

private:
    Host* host_;
    Handle handle_;
};

}  // namespace os
