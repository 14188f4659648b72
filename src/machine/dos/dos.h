// DOS over host folders: drives, paths, current directories, files, directory search, the
// critical-error vector. Only mapped drives exist; a mapped folder that is missing is a drive
// that is not ready.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/settings/settings.h"
#include "os/file.h"
#include "os/host.h"

// DOS error codes as interrupt 21h reports them.
constexpr int16_t DOSERR_FILE_NOT_FOUND = 2;
constexpr int16_t DOSERR_PATH_NOT_FOUND = 3;
constexpr int16_t DOSERR_ACCESS_DENIED = 5;
constexpr int16_t DOSERR_INVALID_ACCESS = 12;
constexpr int16_t DOSERR_INVALID_DRIVE = 15;
constexpr int16_t DOSERR_NOT_SAME_DEVICE = 17;
constexpr int16_t DOSERR_NO_MORE_FILES = 18;
constexpr int16_t DOSERR_FAIL_ON_INT24 = 83;

// Directory entry attributes.
constexpr uint16_t DOSATTR_READONLY = 0x01;
constexpr uint16_t DOSATTR_HIDDEN = 0x02;
constexpr uint16_t DOSATTR_SYSTEM = 0x04;
constexpr uint16_t DOSATTR_VOLUME = 0x08;
constexpr uint16_t DOSATTR_DIRECTORY = 0x10;
constexpr uint16_t DOSATTR_ARCHIVE = 0x20;

// Interrupt 24h: the handler's answer in AL, the allowed answers in AH, the error in DI.
constexpr uint8_t CRIT_IGNORE = 0;
constexpr uint8_t CRIT_RETRY = 1;
constexpr uint8_t CRIT_ABORT = 2;
constexpr uint8_t CRIT_FAIL = 3;
constexpr uint8_t CRIT_AH_WRITE = 0x01;
constexpr uint8_t CRIT_AH_FAIL = 0x08;
constexpr uint8_t CRIT_AH_RETRY = 0x10;
constexpr uint8_t CRIT_AH_IGNORE = 0x20;
constexpr uint16_t CRIT_DRIVE_NOT_READY = 2;
// DOS 3.3 and later offer Retry and Fail for a drive that is not ready.
constexpr uint8_t CRIT_DEFAULT_ANSWERS = CRIT_AH_RETRY | CRIT_AH_FAIL;

typedef uint8_t (*CritErrVector)(uint8_t ah, uint16_t errorCode);

// The DOS prompt on standard error, then Fail.
uint8_t DosDefaultCritErrHandler(uint8_t ah, uint16_t errorCode);

struct DosFile;

// The disk transfer area of find first/next.
struct DosFindData {
    // The search in progress, kept in the record as DOS keeps it in the DTA's reserved part.
    uint8_t searchDrive;        // 0 = A
    char searchDir[80];         // directory searched, "\" for a root, "\_DAT" below it
    char searchPattern[11];     // name and extension, blank-padded, "?" for any character
    uint16_t searchAttr;
    // Position of the next candidate. DOS keeps a 16-bit one, enough for a FAT directory; a
    // host folder can hold more entries, and a search walks it to its end whatever its length.
    uint32_t searchNext;
    // The entry found.
    uint8_t attrib;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];              // 8.3 name in capitals
};

class Dos {
public:
    Dos();
    ~Dos();
    Dos(const Dos&) = delete;
    Dos& operator=(const Dos&) = delete;

    // Machine settings: "C=/path,A=/other/path", or null for the default C: drive (created with
    // an empty _DAT folder the first time, where host's XDG_DATA_HOME or HOME says). False with
    // a one-line reason for a setting that cannot be used, naming the setting as shownAs; the
    // map is then empty.
    bool Configure(const char* drivesSetting, std::string* error, const std::string& shownAs = "ENVTUNE_DRIVES",
                   const Settings& host = Settings());
    // The map in host terms before the machine starts: false with the reason when there is no
    // C: or C:'s folder is missing (the program keeps its files there); a line for each other
    // drive whose folder is missing, which stays a drive that is not ready.
    bool CheckDriveFolders(const std::string& shownAs, std::string* error, std::vector<std::string>* notReady) const;
    // A and B are the removable drives when not said otherwise by the map.
    void MapDrive(char letter, std::string hostFolder, bool removable = false);
    bool DriveMapped(uint8_t drive) const;   // 0 = A
    std::string HostFolder(uint8_t drive) const;

    // Argument 0: the DOS path of the executable on a mapped drive, else C:\ENVTUNE.EXE.
    std::string Argument0(const std::string& hostExe);
    // The current drive and directory at start: the host working directory when it lies on a
    // mapped drive, else the root of C:.
    void SetStartDirectory(const std::string& hostCwd);
    // The host file a program path names: the DOS path on a mapped drive when it resolves to a
    // file there, else the path as a host path.
    std::string HostPathForProgram(const char* path);

    // Interrupt 21h services.
    uint8_t GetCurrentDrive() const { return currentDrive_; }
    void SelectDrive(uint8_t drive);
    int16_t ChangeDir(const char* path);
    int16_t GetCurrentDir(uint8_t drive, char* path64);
    int16_t GetAttributes(const char* path, uint16_t* attr);
    int16_t FindFirst(const char* mask, uint16_t attrMask, DosFindData* find);
    int16_t FindNext(DosFindData* find);
    int16_t LastError() const { return lastError_; }

    // The C library's streams over DOS paths.
    DosFile* Fopen(const char* path, const char* mode);
    DosFile* FopenReplace(const char* path, const char* mode, uint32_t maxBytes = 0);
    DosFile* FopenBounded(const char* path, const char* mode, uint32_t maxBytes);
    char* Fgets(char* buffer, int size, DosFile* file);
    size_t Fread(void* buffer, size_t size, size_t count, DosFile* file);
    size_t Fwrite(const void* buffer, size_t size, size_t count, DosFile* file);
    int Fputs(const char* text, DosFile* file);
    int Fclose(DosFile* file);
    int Rename(const char* oldPath, const char* newPath);
    int Remove(const char* path);

    // Interrupt 24h.
    CritErrVector GetCritErrVector() const { return critVector_; }
    void SetCritErrVector(CritErrVector vector) { critVector_ = vector; }
    // Which answers this DOS offers for a drive that is not ready (DOS before 3.0 knew no
    // Fail and offered Ignore instead).
    void SetCritErrAnswers(uint8_t ahBits) { critAnswers_ = ahBits; }

    // The host every file, listing, lock and signal hold goes through: the system's own, or a
    // test's put in place before the first call (null puts the system's back, ending the run's
    // save lock).
    void SetHost(os::Host* host)
    {
        saveLock_.reset();   // taken through the host it was taken from
        host_ = host ? host : &os::SystemHost();
    }
    os::Host& Host() { return *host_; }

    // One resolved DOS path: internal to the DOS layer, public for its helpers.
    struct Resolved;
    enum class Ready { Yes, Failed, Ignored };

private:
    struct Drive {
        bool mapped = false;
        bool removable = false;
        std::string host;
        std::vector<std::string> cwd;   // components in capitals
    };

    int16_t Resolve(const char* path, bool writing, Resolved* out);
    Ready CheckReady(uint8_t drive, bool writing);
    int16_t Fail(int16_t error) { lastError_ = error; return error; }
    DosFile* Open(const char* path, const char* mode, bool replace, uint32_t maxBytes = 0);
    DosFile* Refuse(bool replace, const Resolved* r, const char* path, int16_t dosError, const std::string& reason);
    bool MayWrite(const Resolved& r) const;
    std::string DosPathOfHost(const std::string& host, bool wantDir);
    void ResetDrives();
    // A stream closed cleanly (a written file in place, a read one read to the end the program
    // wanted): the line for the user, in host terms. A file read counts only in a run that wrote.
    void NoteHostFile(const DosFile& file);
    // Replacement streams (dos_save.cpp, dos_inplace.cpp): the save's parts, and a save that
    // failed, named by its host path with the reason.
    int16_t OpenReplacement(const Resolved& r, DosFile* f);
    int CloseReplacement(DosFile* f);
    int CloseNewFile(DosFile* f);
    int CloseByRename(DosFile* f);
    int CloseInPlace(DosFile* f, int whyInPlace);
    int FailSave(DosFile* f, int error, std::string detail = std::string());
    int TakeSaveLock(const std::string& folder);
    bool InsideDrives(const std::string& hostFolder) const;
    void NoteFailedSave(const std::string& host, const std::string& reason);
    // Why a DOS name that no file of DOS's holds cannot be written (a FIFO, a device, a link
    // to nothing under a spelling of it); empty when nothing stands in its way.
    std::string InTheWay(const Resolved& r);
    std::string NotReadyReason(const char* path) const;
    void LeaveAlone(const std::string& host, const os::FileInfo& info, const std::string& why);
    bool LeftAlone(const Resolved& r) const;
    std::string HostPathGuess(const char* path) const;

    os::Host* host_ = &os::SystemHost();
    Drive drives_[26];
    uint8_t currentDrive_ = 2;
    int16_t lastError_ = 0;
    CritErrVector critVector_ = DosDefaultCritErrHandler;
    uint8_t critAnswers_ = CRIT_DEFAULT_ANSWERS;
    // Host files (device, inode) that were too large to read: this run writes none of them.
    std::vector<std::pair<uint64_t, uint64_t>> leftAlone_;
    // Host files read so far; they are named with the first file written.
    std::vector<std::string> readSoFar_;
    // Held from the first replacement of a run to its end, so that the files of one save come
    // from one run when two share a folder.
    std::unique_ptr<os::HostHandle> saveLock_;
    // The folder of the run's first save: the one lock of the run is taken there, also for a
    // later file in another folder, so that every run takes the same lock first.
    std::string saveLockFolder_;
};

// Test seam: host folders as a user who is neither root nor their owner sees them (a folder
// without read permission cannot be listed, one without search permission gives no entry's
// details), and the count of whole host folders listed and of entries looked up in them.
struct DosHostSeam {
    bool otherUser = false;
    long listings = 0;
    long lookups = 0;
};
DosHostSeam& DosHostAccess();

