// Saving where the whole-file replacement cannot be made: a _DAT folder that takes no new file,
// files that cannot be renamed over or written at all.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/e2e.h"
#include "support/host_faults.h"

namespace {

namespace fs = std::filesystem;

enum class Lock { IMMUTABLE, NOBODY };

// A folder that even the superuser cannot add a file to: the immutable flag, where the file
// system has it; or no write permission on a folder of the superuser's for a run as nobody.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(Scratch* s, const std::string& folder, Lock lock) : folder_(folder)
    {
        if (lock == Lock::IMMUTABLE) {
            if (!SetImmutable(folder, true)) {
                why_ = "the file system has no immutable flag, or this process may not set it";
                return;
            }
            locked_ = true;
            if (!Refuses())
                why_ = "the immutable folder still takes new files";
            return;
        }
        int uid = -1, gid = -1;
        if (!NobodyCanRun(&uid, &gid, &why_))
            return;
        s->RunAs(uid, gid);
        // RunAs gave the drive's folders to nobody; this one goes back to the superuser.
        if (chown(folder.c_str(), 0, 0) != 0 || chmod(folder.c_str(), 0555) != 0)
            why_ = "cannot take the folder back from nobody";
    }
    ~ReadOnlyFolder()
    {
        if (locked_)
            SetImmutable(folder_, false);
    }
    bool Ready() const { return why_.empty(); }
    const std::string& Why() const { return why_; }

private:
    bool Refuses() const
    {
        std::string probe = folder_ + "/.probe";
        int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return true;
        close(fd);
        unlink(probe.c_str());
        return false;
    }
    std::string folder_, why_;
    bool locked_ = false;
};

TEST(FaultDat, DatFolderThatTakesNoNewFile)
{
    struct Case {
        const char* text;
        const char* oldNote;     // null: none
        const char* oldConfig;
    };
    // Without NOTE.ENV there is nothing to write into: the box, and nothing saved. With one, it is
    // written in place, as opening it for writing allows, and the configuration follows.
    const Case cases[] = {
        {"no NOTE.ENV yet", nullptr, nullptr},
        {"a previous NOTE.ENV", "the previous NOTE.ENV", nullptr},
        {"a previous NOTE.ENV and configuration", "the previous NOTE.ENV", "; previous\r\n"},
    };
    struct Way {
        const char* text;
        Lock lock;
    };
    const Way ways[] = {{"immutable _DAT", Lock::IMMUTABLE}, {"_DAT without write permission, run as nobody", Lock::NOBODY}};
    std::string skipped;
    int ran = 0;
    for (const Way& w : ways) {
        for (const Case& c : cases) {
            Scratch s;
            if (c.oldNote)
                WriteBytes(s.Drive("_DAT/NOTE.ENV"), c.oldNote);
            if (c.oldConfig)
                WriteBytes(s.Drive("envtune.cfg"), c.oldConfig);
            std::string before = Tree(s.Drive());
            ReadOnlyFolder dat(&s, s.Drive("_DAT"), w.lock);
            if (!dat.Ready()) {
                skipped += std::string(w.text) + ": " + dat.Why() + "; ";
                break;
            }
            ++ran;
            // The file is the user's own, to write in.
            const passwd* nobody = getpwnam("nobody");
            for (const char* file : {"_DAT/NOTE.ENV", "envtune.cfg"}) {
                if (w.lock == Lock::NOBODY && fs::exists(s.Drive(file))) {
                    ASSERT_EQ(chown(s.Drive(file).c_str(), nobody->pw_uid, nobody->pw_gid), 0) << file;
                }
            }
            std::string what = std::string(w.text) + ", " + c.text;
            std::string shot = s.Outside() + "/after.png";
            ProcessResult r = s.Run(c.oldNote ? "F10 F3" : "F10 F3 shot=" + shot + " Enter");
            EXPECT_EQ(r.status, c.oldNote ? 0 : 5) << what << "\n" << r.err;
            std::vector<std::string> steps;
            if (c.oldConfig)
                steps.push_back("read " + s.Drive("envtune.cfg"));
            if (c.oldNote)
                steps.insert(steps.end(), {"wrote " + s.Drive("_DAT/NOTE.ENV"), "wrote " + s.Drive("envtune.cfg")});
            else
                steps = {"could not write " + s.Drive("_DAT/note.env") + ": " +
                         (w.lock == Lock::IMMUTABLE ? "Operation not permitted" : "Permission denied")};
            EXPECT_EQ(r.err, FileLines(steps)) << what;
            if (!c.oldNote) {
                Framebuffer screen;
                ASSERT_TRUE(LoadShot(shot, &screen)) << what;
                EXPECT_TRUE(SorryBoxSays(screen, "Could not create C:\\_DAT\\NOTE.ENV")) << what;
                // Neither NOTE.ENV nor the configuration, and no temporary file beside them.
                EXPECT_EQ(Tree(s.Drive()), before) << what;
                continue;
            }
            std::string config = std::string(c.oldConfig ? c.oldConfig : "") + DefaultConfig();
            EXPECT_EQ(Tree(s.Drive()), "_DAT/\n_DAT/NOTE.ENV=" + DefaultNoteEnv() + "\nenvtune.cfg=" + config + "\n") << what;
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "no folder that the superuser cannot write in: " << skipped;
    if (!skipped.empty())
        std::printf("[ NOTE     ] not tried: %s\n", skipped.c_str());
}

// Files that refuse part of the replacement even to the superuser: one that takes no writing
// at all is not saved, one that cannot be renamed over (mounted on its own) or sits in a folder
// that takes no new file is written in place.
TEST(FaultDat, FilesThatRefuseTheReplacement)
{
    enum Way { IMMUTABLE_FILE, BIND_MOUNTED_FILE, IMMUTABLE_FOLDER };
    struct Case {
        const char* text;
        const char* file;   // on C:
        Way way;
        const char* sorry;  // the box's message, or null for none
        bool noteSaved, configSaved;
    };
    const Case cases[] = {
        {"NOTE.ENV immutable", "_DAT/NOTE.ENV", IMMUTABLE_FILE, "Could not create C:\\_DAT\\NOTE.ENV", false, false},
        {"NOTE.ENV mounted on its own", "_DAT/NOTE.ENV", BIND_MOUNTED_FILE, nullptr, true, true},
        {"envtune.cfg immutable", "envtune.cfg", IMMUTABLE_FILE, nullptr, true, false},
        {"envtune.cfg mounted on its own", "envtune.cfg", BIND_MOUNTED_FILE, nullptr, true, true},
        {"envtune.cfg in an immutable drive folder", "envtune.cfg", IMMUTABLE_FOLDER, nullptr, true, true},
    };
    // A configuration without values, so that the values saved are the defaults.
    const std::string oldNote = "the previous NOTE.ENV", oldConfig = "; previous\r\n";
    std::string skipped;
    for (const Case& c : cases) {
        Scratch s;
        WriteBytes(s.Drive("_DAT/NOTE.ENV"), oldNote);
        WriteBytes(s.Drive("envtune.cfg"), oldConfig);
        std::string file = s.Drive(c.file);
        std::unique_ptr<Immutable> immutable;
        std::unique_ptr<BindMountedFile> mounted;
        std::string why;
        if (c.way == BIND_MOUNTED_FILE) {
            WriteBytes(s.Temp("MOUNTED"), ReadBytes(file));
            mounted = std::make_unique<BindMountedFile>(s.Temp("MOUNTED"), file);
            why = mounted->Why();
        } else {
            immutable = std::make_unique<Immutable>(c.way == IMMUTABLE_FILE ? file : s.Drive());
            why = immutable->Why();
        }
        if (!why.empty()) {
            skipped += std::string(c.text) + ": " + why + "; ";
            continue;
        }
        std::string shot = s.Temp("after.png");
        ProcessResult r = s.Run(c.sorry ? "F10 F3 shot=" + shot + " Enter" : "F10 F3");
        EXPECT_EQ(r.status, c.noteSaved && c.configSaved ? 0 : 5) << c.text << "\n" << r.err;
        // A file read is named in a run that wrote one; one that could not be written with
        // the host's reason.
        std::vector<std::string> steps;
        if (c.noteSaved)
            steps.insert(steps.end(), {"read " + s.Drive("envtune.cfg"), "wrote " + s.Drive("_DAT/NOTE.ENV")});
        else
            steps.push_back("could not write " + s.Drive("_DAT/NOTE.ENV") + ": Operation not permitted");
        if (c.configSaved)
            steps.push_back("wrote " + s.Drive("envtune.cfg"));
        else if (c.noteSaved)
            steps.push_back("could not write " + s.Drive("envtune.cfg") + ": Operation not permitted");
        EXPECT_EQ(r.err, FileLines(steps)) << c.text;
        if (c.sorry) {
            Framebuffer screen;
            ASSERT_TRUE(LoadShot(shot, &screen)) << c.text;
            EXPECT_TRUE(SorryBoxSays(screen, c.sorry)) << c.text;
        }
        std::string note = c.noteSaved ? DefaultNoteEnv() : oldNote;
        std::string config = c.configSaved ? oldConfig + DefaultConfig() : oldConfig;
        EXPECT_EQ(Tree(s.Drive()), "_DAT/\n_DAT/NOTE.ENV=" + note + "\nenvtune.cfg=" + config + "\n") << c.text;
        if (mounted) {
            EXPECT_EQ(ReadBytes(s.Temp("MOUNTED")), ReadBytes(file)) << c.text << ": written through the mount";
        }
    }
    if (!skipped.empty())
        std::printf("[ NOTE     ] not tried: %s\n", skipped.c_str());
}

}  // namespace
