// A host for tests that wraps the system's own (os/host.h): it fails chosen calls with chosen
// errors, records every call, and cuts the power after any call that changes or syncs the disk.
// The crash model is the pessimistic one of the crash-consistency studies: at a power cut a
// file keeps only the bytes it had at its last sync, and a folder only the names it had at its
// last sync; a killed run (SIGKILL) leaves the disk as it stood.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "os/host.h"

class TestHost : public os::Host {
public:
    enum Op {
        OPEN, CREATE, CLOSE, READ, WRITE, WRITE_AT, READ_AT, TRUNCATE, SYNC, SET_PERMISSIONS, SET_OWNER, INFO,
        PATH_INFO, LOCK, UNLOCK, OPEN_FOLDER, RENAME, REMOVE, FOLDER_NAMES, LIST_FOLDER, REAL_PATH, MAY_LIST,
        NAME_AS_STORED, HOLD_SIGNALS, RELEASE_SIGNALS, ADD_TEMPORARY, TEMPORARY_KEPT, DROP_TEMPORARY, OP_KINDS
    };
    static const char* Name(Op op);

    // Calls from the nth of a kind on (1 for the first), count of them (-1: every one after),
    // fail with error, doing nothing; with partial, a write first writes half its bytes. A
    // failed TEMPORARY_KEPT answers that a signal took the temporary; REAL_PATH, MAY_LIST and
    // NAME_AS_STORED answer as for a name that is not there; the others are only recorded.
    void FailCalls(Op op, int nth, int count, int error, bool partial = false);
    int Calls(Op op) const { return calls_[op]; }

    // Every call, "KIND name [detail]" with the last part of its path, and the lines told.
    const std::vector<std::string>& Log() const { return log_; }
    const std::vector<std::string>& Told() const { return told_; }
    // The milliseconds the program paused for (no time passes here).
    uint64_t Paused() const { return paused_; }

    // The crash model: the folders whose names and files count, taken as synced as they are.
    void Watch(const std::string& folder);
    // Cuts the power after the nth call that changes or syncs the disk (0: before the first);
    // from there on such calls fail with EIO and change nothing.
    void CrashAfter(int nth) { crashAfter_ = nth; }
    int DiskCalls() const { return diskCalls_; }
    bool Crashed() const { return crashed_; }
    // Each watched folder's files as host path -> bytes ("<other>" for what is not a regular
    // file), at the crash: as a killed run leaves them, and as a power
    // cut does.
    using State = std::map<std::string, std::string>;
    const State& Killed() const { return killed_; }
    const State& PowerCut() const { return powerCut_; }
    // The disk as it stands now, in the same form.
    State Now() const;

    int Open(const std::string& path, unsigned flags, os::Handle* out) override;
    int CreateExclusive(const std::string& path, uint32_t permissions, os::Handle* out) override;
    int Close(os::Handle handle) override;
    int Read(os::Handle handle, void* buffer, size_t size, size_t* got) override;
    int Write(os::Handle handle, const void* buffer, size_t size, size_t* written) override;
    int WriteAt(os::Handle handle, uint64_t offset, const void* buffer, size_t size, size_t* written) override;
    int ReadAt(os::Handle handle, uint64_t offset, void* buffer, size_t size, size_t* got) override;
    int Truncate(os::Handle handle, uint64_t length) override;
    int Sync(os::Handle handle) override;
    int SetPermissions(os::Handle handle, uint32_t permissions) override;
    int SetOwner(os::Handle handle, uint32_t owner, uint32_t group) override;
    int Info(os::Handle handle, os::FileInfo* info) override;
    int PathInfo(const std::string& path, bool followLinks, os::FileInfo* info) override;
    int Lock(os::Handle handle, bool wait) override;
    int Unlock(os::Handle handle) override;
    int OpenFolder(const std::string& path, os::Handle* out) override;
    int ReplaceByRename(const std::string& from, const std::string& to) override;
    int Remove(const std::string& path) override;
    int FolderNames(const std::string& path, std::vector<std::string>* names) override;
    int ListFolder(const std::string& path, const std::function<void(os::FolderEntry&&)>& each) override;
    std::string RealPath(const std::string& path) override;
    bool MayList(const std::string& path) override;
    std::string NameAsStored(const std::string& folder, const std::string& name) override;
    void HoldSignals() override;
    void ReleaseSignals() override;
    int AddTemporary(const std::string& path) override;
    bool TemporaryKept(int slot) override;
    void DropTemporary(int slot) override;
    void Pause(unsigned milliseconds) override { paused_ += milliseconds; }
    void Tell(const std::string& line) override { told_.push_back(line); }

private:
    struct Failure {
        Op op;
        int from, count, error;
        bool partial;
    };
    struct FileModel {
        std::string current, synced;
    };
    struct Opened {
        std::string path;
        int file = 0;   // its model in files_
        bool folder = false;
    };
    // The failure this call meets, if any; counts the call.
    const Failure* Meet(Op op);
    void Record(Op op, const std::string& what, const std::string& detail = std::string());
    // A call that changes or syncs the disk: false once the power is cut (the call must fail).
    bool DiskCallAllowed();
    void DiskCallDone();
    void Refresh(os::Handle handle);
    // The model of the file an inode holds now, made from its bytes when it is new to the model;
    // a file just made gets a model of its own, as its inode may be one a removed file had.
    int Know(uint64_t inode, const std::string& path);
    int Made(uint64_t inode);
    std::map<std::string, int> Names(const std::string& folder);
    std::string NameOf(os::Handle handle) const;

    int calls_[OP_KINDS] = {};
    std::vector<Failure> failures_;
    std::vector<std::string> log_, told_;
    uint64_t paused_ = 0;
    std::map<os::Handle, Opened> opened_;
    std::map<int, FileModel> files_;
    std::map<uint64_t, int> fileOf_;   // inode -> its file's model now
    std::map<std::string, std::map<std::string, int>> syncedNames_;   // watched folder -> name -> model
    int crashAfter_ = -1, diskCalls_ = 0;
    bool crashed_ = false;
    State killed_, powerCut_;
};

// Puts a test host in the installed machine's place for a scope.
class HostInPlace {
public:
    explicit HostInPlace(os::Host* host);
    ~HostInPlace();
    HostInPlace(const HostInPlace&) = delete;
    HostInPlace& operator=(const HostInPlace&) = delete;
};
