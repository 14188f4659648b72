// Replacement streams on hosts that refuse parts of the whole-file replacement: a folder that
// takes no new file, a file that cannot be renamed over, a file that takes no writing at all,
// names that are not regular files; and the temporaries that signals and killed runs leave.
#include <pwd.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <memory>
#include <thread>

#include "machine/dos_fixture.h"
#include "machine/notes/host_notes.h"
#include "os/signals.h"
#include "support/host_faults.h"

namespace {

// A Unix socket bound at the path, open in *sock: false where the path is too long or the bind
// fails.
bool BoundSocket(const std::string& path, int* sock)
{
    *sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (*sock < 0 || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return bind(*sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

namespace fs = std::filesystem;
using DosReplaceTest = DosTest;

// The names in a folder, without opening any of them.
std::string Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    std::string out;
    for (const std::string& n : names)
        out += n + " ";
    return out;
}

struct Save {
    const char* path;
    bool asNobody;
};

// 0 saved; 1 the close failed; 10 + the DOS error when the stream could not be opened.
int ReplaceWithNew(void* context)
{
    auto* save = static_cast<Save*>(context);
    alarm(10);   // a write that waits on a FIFO shows as a failed run, not a hung test
    if (save->asNobody) {
        if (!BecomeNobody())
            return 99;
    }
    DosFile* f = DosFopenReplace(save->path, "wb");
    if (!f)
        return 10 + DosGetLastError();
    DosFwrite("new", 1, 3, f);
    return DosFclose(f) == 0 ? 0 : 1;
}

TEST_F(DosReplaceTest, WhereNoTemporaryCanTakeItsPlaceTheFileIsWrittenInPlace)
{
    enum Way { IMMUTABLE_FOLDER, BIND_MOUNTED_FILE, IMMUTABLE_FILE, NEW_FILE_IN_IMMUTABLE_FOLDER, FOLDER_NOT_WRITABLE };
    struct Case {
        const char* text;
        Way way;
        int want;
        std::string after;   // the file's bytes, as reached through C:
        std::string tree;    // the _DAT folder afterwards
    };
    const Case cases[] = {
        {"an immutable folder, the file writable", IMMUTABLE_FOLDER, 0, "new", "KEEP.TXT=new\n"},
        {"a file mounted on its own: renaming over it is refused", BIND_MOUNTED_FILE, 0, "new", "KEEP.TXT=new\n"},
        {"an immutable file: cannot be created", IMMUTABLE_FILE, 10 + DOSERR_ACCESS_DENIED, "previous",
         "KEEP.TXT=previous\n"},
        {"no file in an immutable folder", NEW_FILE_IN_IMMUTABLE_FOLDER, 10 + DOSERR_ACCESS_DENIED, "", ""},
        {"a folder without write permission, the file nobody's", FOLDER_NOT_WRITABLE, 0, "new", "KEEP.TXT=new\n"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        fs::remove_all(drive.Host("_DAT"));
        drive.MakeDir("_DAT");
        if (c.way != NEW_FILE_IN_IMMUTABLE_FOLDER)
            drive.Write("_DAT/KEEP.TXT", "previous");
        std::unique_ptr<Immutable> immutable;
        std::unique_ptr<BindMountedFile> mounted;
        Save save{"c:\\_dat\\keep.txt", false};
        std::string why;
        switch (c.way) {
        case IMMUTABLE_FOLDER:
        case NEW_FILE_IN_IMMUTABLE_FOLDER:
            immutable = std::make_unique<Immutable>(drive.Host("_DAT"));
            why = immutable->Why();
            break;
        case IMMUTABLE_FILE:
            immutable = std::make_unique<Immutable>(drive.Host("_DAT/KEEP.TXT"));
            why = immutable->Why();
            break;
        case BIND_MOUNTED_FILE:
            WriteHostFile(drive.Outside() + "/MOUNTED.TXT", "previous");
            mounted = std::make_unique<BindMountedFile>(drive.Outside() + "/MOUNTED.TXT", drive.Host("_DAT/KEEP.TXT"));
            why = mounted->Why();
            break;
        case FOLDER_NOT_WRITABLE:
            // The superuser writes in any folder; nobody writes in its own file only.
            if (geteuid() != 0 || !getpwnam("nobody"))
                why = "needs the superuser and a user nobody";
            else if (chown(drive.Host("_DAT/KEEP.TXT").c_str(), getpwnam("nobody")->pw_uid, 0) != 0 ||
                     chmod(drive.Host("_DAT").c_str(), 0755) != 0 || chmod(drive.Root().c_str(), 0755) != 0 ||
                     chmod(fs::path(drive.Root()).parent_path().c_str(), 0755) != 0)
                why = "cannot give the file to nobody";
            save.asNobody = true;
            break;
        }
        if (!why.empty()) {
            skipped += std::string(c.text) + ": " + why + "; ";
            continue;
        }
        EXPECT_EQ(RunInChild(ReplaceWithNew, &save), c.want) << c.text;
        EXPECT_EQ(ReadDos("c:\\_dat\\keep.txt"), c.after.empty() ? "<error 2>" : c.after) << c.text;
        if (mounted) {
            EXPECT_EQ(ReadHostFile(drive.Outside() + "/MOUNTED.TXT"), c.after) << c.text;
        }
        // Nothing beside it: no temporary stays behind.
        EXPECT_EQ(DescribeTree(drive.Host("_DAT")), c.tree) << c.text;
    }
    if (!skipped.empty())
        std::printf("[ NOTE     ] not tried: %s\n", skipped.c_str());
}

TEST_F(DosReplaceTest, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    struct Case {
        const char* text;
        int oldMode;   // -1: no file before
        mode_t umask;
        int want;
    };
    const Case cases[] = {
        {"a new file, umask 022", -1, 022, 0644},
        {"a new file, umask 077", -1, 077, 0600},
        {"a file of mode 0640", 0640, 022, 0640},
        {"a file of mode 0606, wider than the umask allows", 0606, 077, 0606},
    };
    for (const Case& c : cases) {
        std::string host = drive.Host("_DAT/NOTE.ENV");
        fs::remove(host);
        if (c.oldMode >= 0) {
            drive.Write("_DAT/NOTE.ENV", "previous");
            ASSERT_EQ(chmod(host.c_str(), static_cast<mode_t>(c.oldMode)), 0) << c.text;
        }
        mode_t before = umask(c.umask);
        DosFile* f = DosFopenReplace("C:\\_DAT\\NOTE.ENV", "wb");
        ASSERT_NE(f, nullptr) << c.text;
        DosFputs("new", f);
        EXPECT_EQ(DosFclose(f), 0) << c.text;
        umask(before);
        struct stat st;
        ASSERT_EQ(stat(host.c_str(), &st), 0) << c.text;
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.want)) << c.text;
    }
}

TEST_F(DosReplaceTest, WhatIsNotARegularFileIsNeitherReplacedNorWrittenThrough)
{
    enum Kind { FIFO, SOCKET, LINK_TO_DEVICE, LINK_TO_NOTHING };
    struct Case {
        const char* text;
        Kind kind;
        fs::file_type type;
    };
    const Case cases[] = {
        {"a FIFO", FIFO, fs::file_type::fifo},
        {"a socket", SOCKET, fs::file_type::socket},
        {"a link to a device", LINK_TO_DEVICE, fs::file_type::symlink},
        {"a link to nothing", LINK_TO_NOTHING, fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        for (bool replace : {true, false}) {
            std::string host = drive.Host("envtune.cfg");
            fs::remove(host);
            int sock = -1;
            switch (c.kind) {
            case FIFO: ASSERT_EQ(mkfifo(host.c_str(), 0644), 0) << c.text; break;
            case SOCKET: ASSERT_TRUE(BoundSocket(host, &sock)) << c.text; break;
            case LINK_TO_DEVICE: fs::create_symlink("/dev/null", host); break;
            case LINK_TO_NOTHING: fs::create_symlink(drive.Outside() + "/NOTHING.CFG", host); break;
            }
            std::string what = std::string(c.text) + (replace ? ", replaced" : ", written");
            struct Attempt {
                bool replace;
            } attempt{replace};
            int status = RunInChild(
                [](void* p) {
                    alarm(10);
                    bool replace = static_cast<Attempt*>(p)->replace;
                    DosFile* f = replace ? DosFopenReplace("c:\\envtune.cfg", "w") : DosFopen("c:\\envtune.cfg", "w");
                    if (!f)
                        return DosGetLastError() == DOSERR_ACCESS_DENIED ? 0 : 2;
                    DosFputs("[Settings]\n", f);
                    DosFclose(f);
                    return 1;
                },
                &attempt);
            EXPECT_EQ(status, 0) << what << ": " << (status == 1 ? "written" : "not refused as access denied");
            EXPECT_EQ(fs::symlink_status(host).type(), c.type) << what;
            EXPECT_FALSE(fs::exists(drive.Outside() + "/NOTHING.CFG")) << what;
            EXPECT_EQ(Names(drive.Root()), "_DAT envtune.cfg ") << what << ": nothing beside it";
            if (sock >= 0)
                close(sock);
        }
    }
}

// The result of a save that a signal interrupts, told by how the child ended.
struct Interrupted {
    int sig;
    void (*before)(int);   // the action the program had for the signal: SIG_DFL, SIG_IGN or a handler
};

void EndsWithStatus7(int) { _exit(7); }

int SignalDuringSave(Interrupted* how)
{
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        signal(how->sig, how->before);
        DosFile* f = DosFopenReplace("c:\\_dat\\note.env", "wb");
        if (!f)
            _exit(20);
        DosFwrite("new", 1, 3, f);
        raise(how->sig);
        _exit(DosFclose(f) == 0 ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFSIGNALED(status) ? 100 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST_F(DosReplaceTest, ASignalThatEndsTheProgramDuringASaveTakesTheTemporaryWithIt)
{
    struct Case {
        const char* text;
        Interrupted how;
        int want;            // 100 + a signal that ended the run, else its exit status
        const char* after;   // NOTE.ENV afterwards
    };
    const Case cases[] = {
        {"SIGTERM", {SIGTERM, SIG_DFL}, 100 + SIGTERM, "previous"},
        {"SIGINT", {SIGINT, SIG_DFL}, 100 + SIGINT, "previous"},
        {"SIGHUP", {SIGHUP, SIG_DFL}, 100 + SIGHUP, "previous"},
        {"SIGTERM, the front end's own handler still runs", {SIGTERM, EndsWithStatus7}, 7, "previous"},
        {"SIGHUP ignored: the save goes on", {SIGHUP, SIG_IGN}, 0, "new"},
    };
    for (const Case& c : cases) {
        drive.Write("_DAT/NOTE.ENV", "previous");
        Interrupted how = c.how;
        EXPECT_EQ(SignalDuringSave(&how), c.want) << c.text;
        EXPECT_EQ(DescribeTree(drive.Host("_DAT")), std::string("NOTE.ENV=") + c.after + "\n") << c.text;
    }
    // A save after the signals' end finds the program's actions as they were.
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Another program puts its own file under the name, or takes it away, while the save is open:
// its file stays, and the save is a failure, named as every failed save is, never "wrote".
TEST_F(DosReplaceTest, ASaveWhoseFileWasReplacedMeanwhileIsNamedAsFailed)
{
    enum Meanwhile { REPLACED, REMOVED, MADE };
    struct Case {
        const char* text;
        bool before;   // a NOTE.ENV at the open
        Meanwhile meanwhile;
        const char* after;
    };
    const Case cases[] = {
        {"renamed over by another program", true, REPLACED, "theirs"},
        {"removed by another program", true, REMOVED, nullptr},
        {"made by another program where there was none", false, MADE, "theirs"},
    };
    for (const Case& c : cases) {
        std::string host = drive.Host("_DAT/NOTE.ENV");
        fs::remove(host);
        if (c.before)
            drive.Write("_DAT/NOTE.ENV", "previous");
        TakeHostNotes();
        DosFile* f = DosFopenReplace("C:\\_DAT\\NOTE.ENV", "wb");
        ASSERT_NE(f, nullptr) << c.text;
        DosFputs("new", f);
        switch (c.meanwhile) {
        case REPLACED:
            WriteHostFile(drive.Host("THEIRS"), "theirs");
            ASSERT_EQ(std::rename(drive.Host("THEIRS").c_str(), host.c_str()), 0) << c.text;
            break;
        case REMOVED: fs::remove(host); break;
        case MADE: drive.Write("_DAT/NOTE.ENV", "theirs"); break;
        }
        EXPECT_EQ(DosFclose(f), EOF) << c.text;
        EXPECT_TRUE(HostSaveFailed()) << c.text;
        std::vector<std::string> notes = TakeHostNotes();
        ASSERT_EQ(notes.size(), 1u) << c.text;
        EXPECT_EQ(notes[0], "could not write " + host + ": another program replaced it during the save") << c.text;
        EXPECT_EQ(Names(drive.Host("_DAT")), c.after ? "NOTE.ENV " : "") << c.text << ": no temporary beside it";
        if (c.after) {
            EXPECT_EQ(ReadHostFile(host), c.after) << c.text;
        }
    }
}

// A program with other threads (the window's renderer has a dozen), in which a signal sent to
// the process may be taken by any thread that does not block it.
TEST_F(DosReplaceTest, ASignalTakenByAnotherThreadWaitsForTheEndOfAHold)
{
    struct Case {
        const char* text;
        bool temporary;
    };
    const Case cases[] = {
        {"no temporary: the program's own action for the signal", false},
        {"a temporary registered for clean-up", true},
    };
    for (const Case& c : cases) {
        std::string temp = drive.Host("_DAT/HELD.TMP");
        drive.Write("_DAT/HELD.TMP", "part");
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(10);
            close(report[0]);
            int idle[2];
            if (pipe(idle) != 0)
                _exit(2);
            std::thread other([&idle] {
                char b;
                (void)!read(idle[0], &b, 1);
            });
            os::HoldSignals();
            if (c.temporary)
                os::AddTemporary(temp);
            kill(getpid(), SIGTERM);
            usleep(200 * 1000);   // time for the other thread to take it
            char held = access(temp.c_str(), F_OK) == 0 ? 'h' : 'r';
            (void)!write(report[1], &held, 1);
            os::ReleaseSignals();
            usleep(200 * 1000);
            (void)!write(report[1], "x", 1);   // the signal ends the run before this
            _exit(0);
        }
        close(report[1]);
        std::string got;
        char b;
        while (read(report[0], &b, 1) == 1)
            got += b;
        close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.text;
        EXPECT_EQ(got, "h") << c.text << ": h held to the end of the hold, then ended there";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.text;
        EXPECT_EQ(drive.Exists("_DAT/HELD.TMP"), !c.temporary) << c.text;
        fs::remove(temp);
    }
}

pid_t DeadProcess()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A process that holds a lock on a file, as a run saving into it does, until it is let go.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        if (pipe(release_) != 0 || pipe(ready_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(release_[1]);
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready_[1], &c, 1);
            (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        locked_ = read(ready_[0], &c, 1) == 1 && c == 'y';
    }
    ~LockHolder()
    {
        close(release_[1]);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        for (int fd : {release_[0], ready_[0], ready_[1]})
            close(fd);
    }
    bool Locked() const { return locked_; }

private:
    int release_[2] = {-1, -1}, ready_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST_F(DosReplaceTest, ASaveRemovesTheTemporariesThatEndedRunsLeftInItsFolder)
{
    std::string dead = std::to_string(DeadProcess());
    std::string running = std::to_string(getppid());
    std::string own = std::to_string(getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A live run is known by the lock on its temporary, not by its process id, which in
    // another PID namespace (a container sharing the folder) may name any process here.
    const Case cases[] = {
        {".envtune-" + dead + "-1", true},
        {".envtune-" + dead + "-27", true},
        {".envtune-" + running + "-1", true},
        {".envtune-" + own + "-1", true},
        {".envtune-" + dead + "-5", false},   // locked below
        {".envtune-" + dead + "-1.bak", false},
        {".envtune-" + dead + "-", false},
        {".envtune-" + dead, false},
        {".envtune-0" + dead + "-1", false},
        {".envtune-x" + dead + "-1", false},
        {"envtune-" + dead + "-1", false},
        {".Envtune-" + dead + "-1", false},
    };
    for (const Case& c : cases)
        drive.Write("_DAT/" + c.name, "left");
    LockHolder live(drive.Host("_DAT/.envtune-" + dead + "-5"));
    ASSERT_TRUE(live.Locked());
    // Only files are removed: not a link of that name, nor a folder.
    fs::create_symlink(drive.Host("_DAT/.envtune-" + dead + "-1"), drive.Host("_DAT/.envtune-" + dead + "-2"));
    drive.MakeDir("_DAT/.envtune-" + dead + "-3");
    drive.Write("SAVED.TXT", "other folder");
    drive.Write(".envtune-" + dead + "-9", "another folder's");
    // A link that leads a save out of the drives: the folder there is the user's, not swept.
    WriteHostFile(drive.Outside() + "/NOTE.TXT", "outside");
    WriteHostFile(drive.Outside() + "/.envtune-" + dead + "-4", "the user's");
    fs::create_symlink(drive.Outside() + "/NOTE.TXT", drive.Host("LINKED.TXT"));

    DosFile* f = DosFopenReplace("c:\\_dat\\note.env", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(DosFclose(f), 0);
    for (const Case& c : cases)
        EXPECT_EQ(drive.Exists("_DAT/" + c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(drive.Host("_DAT/.envtune-" + dead + "-2")));
    EXPECT_TRUE(fs::is_directory(drive.Host("_DAT/.envtune-" + dead + "-3")));
    EXPECT_TRUE(drive.Exists(".envtune-" + dead + "-9")) << "only the folder saved into is cleaned";

    // Not written through either: the file it leads to lies outside every drive.
    EXPECT_EQ(DosFopenReplace("c:\\linked.txt", "wb"), nullptr);
    EXPECT_EQ(ReadHostFile(drive.Outside() + "/NOTE.TXT"), "outside");
    EXPECT_EQ(ReadHostFile(drive.Outside() + "/.envtune-" + dead + "-4"), "the user's") << "swept outside the drives";
}

}  // namespace

namespace {

uint8_t AnswerFail(uint8_t, uint16_t) { return CRIT_FAIL; }

// What stands where the save would put its file, or the drive that is gone: each refused with
// what it is, and nothing made beside it under another spelling of the name.
TEST_F(DosReplaceTest, WhatStandsInTheFilesPlaceIsNamedInTheFailedSave)
{
    enum Kind { FIFO, SOCKET, DEVICE, NOTHING, LOOP, DRIVE_GONE };
    struct Case {
        const char* text;
        Kind kind;
        const char* hostName;   // the name in _DAT; the program spells it note.env
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO under the capital spelling", FIFO, "NOTE.ENV", "NOTE.ENV there is a named pipe (FIFO), not a file"},
        {"a FIFO under the program's spelling", FIFO, "note.env", "note.env there is a named pipe (FIFO), not a file"},
        {"a socket", SOCKET, "NOTE.ENV", "NOTE.ENV there is a socket, not a file"},
        {"a link to a device", DEVICE, "Note.Env", "Note.Env there is a device, not a file"},
        {"a link to nothing", NOTHING, "NOTE.ENV", "NOTE.ENV there is a symbolic link to nothing, not a file"},
        {"a link in a loop", LOOP, "NOTE.ENV", "NOTE.ENV there is a symbolic link in a loop, not a file"},
        {"the drive's folder gone", DRIVE_GONE, "", ""},
    };
    DosSetCritErrVector(AnswerFail);
    for (const Case& c : cases) {
        fs::remove_all(drive.Host("_DAT"));
        drive.MakeDir("_DAT");
        const std::string host = drive.Host(std::string("_DAT/") + c.hostName);
        int sock = -1;
        std::string reason = c.reason;
        switch (c.kind) {
        case FIFO: ASSERT_EQ(mkfifo(host.c_str(), 0644), 0) << c.text; break;
        case SOCKET: ASSERT_TRUE(BoundSocket(host, &sock)) << c.text; break;
        case DEVICE: fs::create_symlink("/dev/null", host); break;
        case NOTHING: fs::create_symlink(drive.Outside() + "/NOTHING", host); break;
        case LOOP: fs::create_symlink(host, host); break;
        case DRIVE_GONE:
            fs::rename(drive.Root(), drive.Root() + ".gone");
            reason = "drive C: is not ready: its folder " + drive.Root() + " is gone";
            break;
        }
        TakeHostNotes();
        EXPECT_EQ(DosFopenReplace("c:\\_dat\\note.env", "wb"), nullptr) << c.text;
        const std::string named = c.kind == DRIVE_GONE ? drive.Host("_dat/note.env") : drive.Host("_DAT/note.env");
        EXPECT_EQ(TakeHostNotes(), std::vector<std::string>{"could not write " + named + ": " + reason}) << c.text;
        if (c.kind == DRIVE_GONE) {
            fs::rename(drive.Root() + ".gone", drive.Root());
            EXPECT_EQ(Names(drive.Host("_DAT")), "") << c.text;
        } else {
            EXPECT_EQ(Names(drive.Host("_DAT")), std::string(c.hostName) + " ") << c.text << ": nothing beside it";
        }
        if (sock >= 0)
            close(sock);
    }
    TakeHostNotes();
    EXPECT_EQ(DosFopenReplace("q:\\note.env", "wb"), nullptr);
    // The DOS path stands in for a host path, quoted as one with a backslash in it is.
    EXPECT_EQ(TakeHostNotes(), std::vector<std::string>{"could not write 'q:\\note.env': there is no drive Q:"});
    DosSetCritErrVector(DosDefaultCritErrHandler);
}

}  // namespace
