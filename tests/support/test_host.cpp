/*
 * Passes calls on to os::Host while logging and counting them, failing chosen ones and simulating
 * a crash after a set number of disk changes. A typical override calls Record, then Meet for a
 * planned failure; one that changes the disk also asks DiskCallAllowed before the work and reports
 * to DiskCallDone after it. Beside the real files, a model found by inode keeps each file's
 * current and last synced bytes, and syncedNames_ keeps the names watched folders had when last
 * synced. DiskCallDone builds the crash results from these, so Watch must come before the changes
 * under test.
 */
#include "support/test_host.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/machine.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string LastPart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Opening this path reaches the file behind the handle even after a rename or removal, and leaves
// the handle's own position alone.
std::string FdPath(os::Handle handle) { return "/proc/self/fd/" + std::to_string(handle); }

}  // namespace

const char* TestHost::Name(Op op)
{
    // Indexed by Op, so the order must follow the enum; the assertion below notices a wrong number
    // of names but not a wrong order.
    static const char* const names[] = {"OPEN", "CREATE", "CLOSE", "READ", "WRITE", "WRITE_AT", "READ_AT",
                                        "TRUNCATE", "SYNC", "SET_PERMISSIONS", "SET_OWNER", "INFO", "PATH_INFO",
                                        "LOCK", "UNLOCK", "OPEN_FOLDER", "RENAME", "REMOVE", "FOLDER_NAMES",
                                        "LIST_FOLDER", "REAL_PATH", "MAY_LIST", "NAME_AS_STORED", "HOLD_SIGNALS",
                                        "RELEASE_SIGNALS", "ADD_TEMPORARY", "TEMPORARY_KEPT", "DROP_TEMPORARY"};
    static_assert(sizeof names / sizeof names[0] == OP_KINDS);
    return names[op];
}

// nth counts from 1 over all calls of that kind, including those made before the failure was
// planned. With nth 2 and count 3, calls 2, 3 and 4 fail; a negative count fails every call from
// nth on.
void TestHost::FailCalls(Op op, int nth, int count, int error, bool partial)
{
    failures_.push_back({op, nth, count, error, partial});
}

const TestHost::Failure* TestHost::Meet(Op op)
{
    // Counts the call whether or not it fails, so an override must come here exactly once per call
    // or later failures hit the wrong one. Where plans overlap, the one added first wins.
    int n = ++calls_[op];
    for (const Failure& f : failures_) {
        if (f.op == op && n >= f.from && (f.count < 0 || n < f.from + f.count))
            return &f;
    }
    return nullptr;
}

// Runs before any failure is injected, so the log also holds calls that failed or were refused. A
// write of 512 bytes to a file x reads "WRITE x 512".
void TestHost::Record(Op op, const std::string& what, const std::string& detail)
{
    log_.push_back(std::string(Name(op)) + " " + what + (detail.empty() ? "" : " " + detail));
}

std::string TestHost::NameOf(os::Handle handle) const
{
    auto it = opened_.find(handle);
    return it == opened_.end() ? "?" : LastPart(it->second.path);
}

bool TestHost::DiskCallAllowed() { return !crashed_; }

// Counts one change and, on reaching crashAfter_, takes two pictures of the disk. killed_ is what
// the folders hold now, since written bytes outlive a process; powerCut_ has the synced names with
// their synced bytes. After a synced temporary file is renamed over another, powerCut_ therefore
// still shows the old bytes until the folder is synced too.
void TestHost::DiskCallDone()
{
    if (++diskCalls_ != crashAfter_)
        return;
    killed_ = Now();
    powerCut_.clear();
    for (const auto& [folder, names] : syncedNames_) {
        for (const auto& [name, model] : names) {
            // Names gives 0 to whatever is not a regular file, and models count from 1, so 0 is
            // not found here.
            auto file = files_.find(model);
            powerCut_[folder + "/" + name] = file == files_.end() ? "<other>" : file->second.synced;
        }
    }
    crashed_ = true;
}

// The keys match those of powerCut_ when the watched folder was given without a trailing slash.
// Links are not followed and show as "<other>".
TestHost::State TestHost::Now() const
{
    State state;
    for (const auto& watched : syncedNames_) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(watched.first, ec)) {
            bool regular = fs::is_regular_file(fs::symlink_status(e.path()));
            state[e.path().string()] = regular ? Slurp(e.path().string()) : "<other>";
        }
    }
    return state;
}

// A file met for the first time is taken to be safely on disk already: its bytes become both
// current and synced.
int TestHost::Know(uint64_t inode, const std::string& path)
{
    auto it = fileOf_.find(inode);
    if (it != fileOf_.end())
        return it->second;
    int model = Made(inode);
    std::string bytes = Slurp(path);
    files_[model] = {bytes, bytes};
    return model;
}

// Replaces any older model of the inode, because a file system may give a new file the number of a
// removed one. Numbers come from the size of files_, so entries must not be erased from it.
int TestHost::Made(uint64_t inode)
{
    int model = static_cast<int>(files_.size()) + 1;
    files_[model] = {};
    fileOf_[inode] = model;
    return model;
}

std::map<std::string, int> TestHost::Names(const std::string& folder)
{
    std::map<std::string, int> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        os::FileInfo info;
        // The os function is called directly, so the model's own look at the disk is neither
        // logged, counted nor failed.
        if (os::PathInfo(e.path().string(), false, &info) != 0)
            continue;
        names[e.path().filename().string()] = info.kind == os::Kind::Regular ? Know(info.inode, e.path().string()) : 0;
    }
    return names;
}

// What the folder holds now counts as synced. Sync finds the folder by its path as a string, so
// OpenFolder must be given the same spelling.
void TestHost::Watch(const std::string& folder) { syncedNames_[folder] = Names(folder); }

// Reads the whole file again instead of working out the change, which stays right after partial
// and failed writes.
void TestHost::Refresh(os::Handle handle)
{
    auto it = opened_.find(handle);
    if (it != opened_.end() && !it->second.folder)
        files_[it->second.file].current = Slurp(FdPath(handle));
}

int TestHost::Open(const std::string& path, unsigned flags, os::Handle* out)
{
    const bool changes = flags & (os::OPEN_CREATE | os::OPEN_TRUNCATE);
    Record(OPEN, LastPart(path));
    if (const Failure* f = Meet(OPEN))
        return *out = os::kNoHandle, f->error;
    if (changes && !DiskCallAllowed())
        return *out = os::kNoHandle, EIO;
    os::FileInfo before;
    const bool existed = os::PathInfo(path, true, &before) == 0 && before.kind == os::Kind::Regular;
    // Learned before the open, since OPEN_TRUNCATE destroys the old bytes: they must remain the
    // synced ones while Refresh stores the emptied file as current.
    if (existed)
        Know(before.inode, path);
    int error = os::Host::Open(path, flags, out);
    if (!error) {
        os::FileInfo info;
        os::Info(*out, &info);
        opened_[*out] = {path, existed ? Know(info.inode, path) : Made(info.inode), false};
        Refresh(*out);
    }
    if (changes)
        DiskCallDone();
    return error;
}

int TestHost::CreateExclusive(const std::string& path, uint32_t permissions, os::Handle* out)
{
    Record(CREATE, LastPart(path));
    if (const Failure* f = Meet(CREATE))
        return *out = os::kNoHandle, f->error;
    if (!DiskCallAllowed())
        return *out = os::kNoHandle, EIO;
    int error = os::Host::CreateExclusive(path, permissions, out);
    if (!error) {
        os::FileInfo info;
        os::Info(*out, &info);
        // The new model starts with no synced bytes, and its name is missing from powerCut_ until
        // its folder is synced.
        opened_[*out] = {path, Made(info.inode), false};
    }
    DiskCallDone();
    return error;
}

int TestHost::Close(os::Handle handle)
{
    Record(CLOSE, NameOf(handle));
    // Forgotten before the close, as the system may hand out the same number again.
    opened_.erase(handle);
    // The handle goes whatever was injected: a test must not leak descriptors.
    int error = os::Host::Close(handle);
    if (const Failure* f = Meet(CLOSE))
        return f->error;
    return error;
}

int TestHost::Read(os::Handle handle, void* buffer, size_t size, size_t* got)
{
    Record(READ, NameOf(handle));
    if (const Failure* f = Meet(READ))
        return *got = 0, f->error;
    return os::Host::Read(handle, buffer, size, got);
}

int TestHost::ReadAt(os::Handle handle, uint64_t offset, void* buffer, size_t size, size_t* got)
{
    Record(READ_AT, NameOf(handle));
    if (const Failure* f = Meet(READ_AT))
        return *got = 0, f->error;
    return os::Host::ReadAt(handle, offset, buffer, size, got);
}

int TestHost::Write(os::Handle handle, const void* buffer, size_t size, size_t* written)
{
    Record(WRITE, NameOf(handle), std::to_string(size));
    *written = 0;
    // Unlike in Open, a planned failure here still reaches DiskCallDone and counts as a change.
    // Meet comes before the crash test, so calls are counted after the crash as well.
    const Failure* f = Meet(WRITE);
    if (!DiskCallAllowed())
        return EIO;
    int error = 0;
    // Half the bytes really go out before the error is returned: of 512, 256 are passed on. A
    // planned error of 0 turns this into a short write reported as success.
    if (f && f->partial)
        os::Host::Write(handle, buffer, size / 2, written);
    error = f ? f->error : os::Host::Write(handle, buffer, size, written);
    Refresh(handle);
    DiskCallDone();
    return error;
}

int TestHost::WriteAt(os::Handle handle, uint64_t offset, const void* buffer, size_t size, size_t* written)
{
    Record(WRITE_AT, NameOf(handle), std::to_string(size));
    *written = 0;
    const Failure* f = Meet(WRITE_AT);
    if (!DiskCallAllowed())
        return EIO;
    if (f && f->partial)
        os::Host::WriteAt(handle, offset, buffer, size / 2, written);
    int error = f ? f->error : os::Host::WriteAt(handle, offset, buffer, size, written);
    Refresh(handle);
    DiskCallDone();
    return error;
}

int TestHost::Truncate(os::Handle handle, uint64_t length)
{
    Record(TRUNCATE, NameOf(handle), std::to_string(length));
    const Failure* f = Meet(TRUNCATE);
    if (!DiskCallAllowed())
        return EIO;
    int error = f ? f->error : os::Host::Truncate(handle, length);
    Refresh(handle);
    DiskCallDone();
    return error;
}

int TestHost::Sync(os::Handle handle)
{
    Record(SYNC, NameOf(handle));
    const Failure* f = Meet(SYNC);
    if (!DiskCallAllowed())
        return EIO;
    int error = f ? f->error : os::Host::Sync(handle);
    // Recorded before DiskCallDone, so a crash right after this call finds the sync complete. A
    // failed sync leaves the synced state as it was.
    auto it = opened_.find(handle);
    if (!error && it != opened_.end()) {
        if (!it->second.folder)
            files_[it->second.file].synced = files_[it->second.file].current;
        else if (syncedNames_.count(it->second.path))
            syncedNames_[it->second.path] = Names(it->second.path);
    }
    DiskCallDone();
    return error;
}

int TestHost::SetPermissions(os::Handle handle, uint32_t permissions)
{
    Record(SET_PERMISSIONS, NameOf(handle));
    const Failure* f = Meet(SET_PERMISSIONS);
    if (!DiskCallAllowed())
        return EIO;
    int error = f ? f->error : os::Host::SetPermissions(handle, permissions);
    DiskCallDone();
    return error;
}

int TestHost::SetOwner(os::Handle handle, uint32_t owner, uint32_t group)
{
    Record(SET_OWNER, NameOf(handle));
    const Failure* f = Meet(SET_OWNER);
    if (!DiskCallAllowed())
        return EIO;
    int error = f ? f->error : os::Host::SetOwner(handle, owner, group);
    DiskCallDone();
    return error;
}

int TestHost::Info(os::Handle handle, os::FileInfo* info)
{
    Record(INFO, NameOf(handle));
    if (const Failure* f = Meet(INFO))
        return *info = os::FileInfo{}, f->error;
    // Calls that only look are not disk changes: they neither move the crash nearer nor are
    // refused after it.
    return os::Host::Info(handle, info);
}

int TestHost::PathInfo(const std::string& path, bool followLinks, os::FileInfo* info)
{
    Record(PATH_INFO, LastPart(path));
    if (const Failure* f = Meet(PATH_INFO))
        return *info = os::FileInfo{}, f->error;
    return os::Host::PathInfo(path, followLinks, info);
}

int TestHost::Lock(os::Handle handle, bool wait)
{
    Record(LOCK, NameOf(handle));
    if (const Failure* f = Meet(LOCK))
        return f->error;
    return os::Host::Lock(handle, wait);
}

int TestHost::Unlock(os::Handle handle)
{
    Record(UNLOCK, NameOf(handle));
    if (const Failure* f = Meet(UNLOCK))
        return f->error;
    return os::Host::Unlock(handle);
}

int TestHost::OpenFolder(const std::string& path, os::Handle* out)
{
    Record(OPEN_FOLDER, LastPart(path));
    if (const Failure* f = Meet(OPEN_FOLDER))
        return *out = os::kNoHandle, f->error;
    int error = os::Host::OpenFolder(path, out);
    // Folders have no file model; the flag sends Sync to the names and keeps Refresh away.
    if (!error)
        opened_[*out] = {path, 0, true};
    return error;
}

// The model needs no update: the inode moves with the file, and the new name counts once the
// folder is synced.
int TestHost::ReplaceByRename(const std::string& from, const std::string& to)
{
    Record(RENAME, LastPart(from), LastPart(to));
    const Failure* f = Meet(RENAME);
    if (!DiskCallAllowed())
        return EIO;
    int error = f ? f->error : os::Host::ReplaceByRename(from, to);
    DiskCallDone();
    return error;
}

// The synced name and bytes stay, so powerCut_ brings the file back unless the folder was synced
// after the removal.
int TestHost::Remove(const std::string& path)
{
    Record(REMOVE, LastPart(path));
    const Failure* f = Meet(REMOVE);
    if (!DiskCallAllowed())
        return EIO;
    int error = f ? f->error : os::Host::Remove(path);
    DiskCallDone();
    return error;
}

int TestHost::FolderNames(const std::string& path, std::vector<std::string>* names)
{
    Record(FOLDER_NAMES, LastPart(path));
    if (const Failure* f = Meet(FOLDER_NAMES))
        return names->clear(), f->error;
    return os::Host::FolderNames(path, names);
}

int TestHost::ListFolder(const std::string& path, const std::function<void(os::FolderEntry&&)>& each)
{
    Record(LIST_FOLDER, LastPart(path));
    if (const Failure* f = Meet(LIST_FOLDER))
        return f->error;
    return os::Host::ListFolder(path, each);
}

std::string TestHost::RealPath(const std::string& path)
{
    Record(REAL_PATH, LastPart(path));
    // There is no error code to return, so a planned failure gives an empty path and its error
    // number goes unused.
    return Meet(REAL_PATH) ? std::string() : os::Host::RealPath(path);
}

bool TestHost::MayList(const std::string& path)
{
    Record(MAY_LIST, LastPart(path));
    return !Meet(MAY_LIST) && os::Host::MayList(path);
}

std::string TestHost::NameAsStored(const std::string& folder, const std::string& name)
{
    Record(NAME_AS_STORED, name);
    return Meet(NAME_AS_STORED) ? name : os::Host::NameAsStored(folder, name);
}

// Meet is called for its count alone: a planned failure has no effect, and the real call still
// runs, so holding and releasing stay paired.
void TestHost::HoldSignals()
{
    Record(HOLD_SIGNALS, "");
    Meet(HOLD_SIGNALS);
    os::Host::HoldSignals();
}

void TestHost::ReleaseSignals()
{
    Record(RELEASE_SIGNALS, "");
    Meet(RELEASE_SIGNALS);
    os::Host::ReleaseSignals();
}

int TestHost::AddTemporary(const std::string& path)
{
    Record(ADD_TEMPORARY, LastPart(path));
    Meet(ADD_TEMPORARY);
    return os::Host::AddTemporary(path);
}

// A planned failure answers false without asking the real host.
bool TestHost::TemporaryKept(int slot)
{
    Record(TEMPORARY_KEPT, std::to_string(slot));
    return !Meet(TEMPORARY_KEPT) && os::Host::TemporaryKept(slot);
}

void TestHost::DropTemporary(int slot)
{
    Record(DROP_TEMPORARY, std::to_string(slot));
    Meet(DROP_TEMPORARY);
    os::Host::DropTemporary(slot);
}

HostInPlace::HostInPlace(os::Host* host) { TheMachine().SetHost(host); }
// Puts null in place, not the host set before, so these objects must not be nested. The machine
// may already be gone by now, hence the test.
HostInPlace::~HostInPlace()
{
    if (MachineInstalled())
        TheMachine().SetHost(nullptr);
}
