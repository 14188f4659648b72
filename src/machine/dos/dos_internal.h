// What the DOS layer's files share: resolved paths, host directory listings, open streams.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/dos/dos.h"
#include "os/file.h"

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
bool ListHostDir(const std::string& folder, const std::function<void(HostEntry&&)>& each);
bool FindHostEntry(const std::string& folder, const std::string& dosName, HostEntry* entry);
bool IsReadOnly(const os::FileInfo& info);
uint8_t AttributesOf(const std::string& hostName, const os::FileInfo& info);
void DosTimeDate(const os::FileInfo& info, uint16_t* time, uint16_t* date);
std::string Join(const std::vector<std::string>& parts, char separator);
// The folder a host path names a file in.
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Temporary files of replacement streams (dos_temp.cpp); os/signals.h removes them when a
// signal ends the program.
std::string TemporaryName(const std::string& folder, unsigned counter);
// Those that runs no longer alive left in the folder (killed, or the power gone): a live one
// is locked by its run.
void RemoveStaleTemporaries(const std::string& folder);
bool IsTemporaryName(const std::string& name);

}  // namespace dosfs

struct DosFile {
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
