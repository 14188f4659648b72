// What the DOS layer's files share: resolved paths, host directory listings, open streams.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/dos.h"
#include "os/file.h"
#include "os/host.h"

struct Dos::Resolved {
    uint8_t drive = 0;
    std::vector<std::string> dos;   // the canonical path's components, in capitals
    std::string spelling;           // the last component as the program spelled it
    std::string host;               // the host path of the last component, or the drive folder
    bool trailingSeparator = false;
    bool exists = false;
    bool isDir = false;
    bool ignored = false;           // the drive was not ready and the handler answered Ignore
    os::FileInfo info;
};

namespace dosfs {

constexpr size_t kMaxPath = 79;     // characters of a path in an 80-byte buffer
constexpr size_t kMaxCurDir = 63;   // characters of a current directory in the 64-byte buffer

// A name as DOS spells it: 1 to 8 characters, optionally a dot and 1 to 3 more, from the
// characters DOS allows in names. The result is in capitals; false when it does not fit.
bool Fits83(const std::string& name, std::string* upper);
std::string Upper(std::string text);
// The DOS name of a host name (UTF-8): each character in the palmtop's code page, and then 8.3.
// False for a name that has no such form: DOS does not see it.
bool DosNameOfHost(const std::string& hostName, std::string* dosName);
// The host name (UTF-8) a new file takes for a DOS name spelled in the code page.
std::string HostNameOfDos(const std::string& dosName);

struct HostEntry {
    std::string dosName;    // in capitals
    std::string hostName;
    os::FileInfo info;
};

// The entries of a host folder that DOS can see (8.3 names, files and directories), each
// handed to `each` as the host lists it, in no order; host names differing only in case are
// all there.
bool ListHostDir(os::Host& host, const std::string& folder, const std::function<void(HostEntry&&)>& each);
bool FindHostEntry(os::Host& host, const std::string& folder, const std::string& dosName, HostEntry* entry);
// The host name spells this DOS name, in any case and in the palmtop's code page.
bool HostNameSpells(const std::string& hostName, const std::string& dosName);
bool IsReadOnly(const os::FileInfo& info);
uint8_t AttributesOf(const std::string& hostName, const os::FileInfo& info);
void DosTimeDate(const os::FileInfo& info, uint16_t* time, uint16_t* date);
std::string Join(const std::vector<std::string>& parts, char separator);
// The folder a host path names a file in.
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Why a save failed where the host has no errno code for it; each is told by SaveErrorText.
constexpr int SAVEERR_REPLACED = -1001;    // another program put its own file in the place
constexpr int SAVEERR_LOCK_BUSY = -1002;   // another run held the folder's save lock too long
constexpr int SAVEERR_TOO_LARGE = -1003;   // more than the file's reader takes
std::string SaveErrorText(int error);

// Temporary files of replacement streams (dos_temp.cpp); os/signals.h removes them when a
// signal ends the program.
std::string TemporaryName(const std::string& folder, unsigned counter);
// Those that runs no longer alive left in the folder (killed, or the power gone): a live one
// is locked by its run. Kept ones (named to the user) carry another name and stay.
void RemoveStaleTemporaries(os::Host& host, const std::string& folder);
// The name a temporary takes when it holds the only copy of a new text the user was told of.
inline std::string KeptName(const std::string& temporary) { return temporary + ".kept"; }

// The save's file as it stands in its place: 0 when it is the one the stream opened (none
// where there was none), SAVEERR_REPLACED when another is there, else the host's error.
int CheckTarget(const DosFile& f);
// A name put in a folder outlasts a power cut only once the folder is synced: 0, or the error
// that says it may not have (a host that cannot sync a folder at all is taken as synced).
int SyncFolder(os::Host& host, const std::string& folder);

}  // namespace dosfs

struct DosFile {
    explicit DosFile(os::Host& host) : ops(&host) {}
    os::Host* ops;             // the machine's host, which every call of the stream goes through
    os::Handle handle = os::kNoHandle;
    bool text = true;
    bool failed = false;       // a write or read error seen on the stream
    bool endSeen = false;      // Ctrl-Z read in text mode
    int pending = -1;          // the byte read after a lone CR
    // Bytes read from the host but not yet taken, and bytes written but not yet handed over.
    std::vector<unsigned char> in;
    size_t inPos = 0;
    bool inEnd = false;
    std::string out;
    // A bounded read: the bytes taken from the host so far, and the bound passed.
    uint64_t limit = 0, taken = 0;
    bool tooLarge = false;
    int readError = 0;         // the host's error that ended a read part way
    os::FileInfo opened;       // a bounded read's file as it was at its open
    // A replacement stream: the whole text is held in `out` until the close, then written to
    // the temporary tempHost (registered for clean-up and locked while it lives) and renamed
    // over targetHost; or, where that cannot be done, written into the target in place.
    bool replace = false;
    std::string tempHost;
    std::string targetHost;
    int tempSlot = -1;
    os::FileInfo tempInfo;     // the temporary as it was made
    int tempError = 0;         // why no temporary could be made, 0 when one was
    bool newTarget = false;    // handle is the new target itself, made where no temporary could be
    // The existing target, open for writing, and what it was at the open: a save finds it
    // still in its place, or reports that another program replaced it.
    os::Handle target = os::kNoHandle;
    os::FileInfo targetInfo;
    bool targetReadable = false;
    // Another program holds the target open without sharing it (Windows): the text goes to the
    // temporary all the same, and the rename at the close tells whether the holder let go.
    bool targetHeld = false;
    // The host file, for the "read" and "wrote" lines after the program.
    std::string host;
    bool writing = false;
    ~DosFile();
};
