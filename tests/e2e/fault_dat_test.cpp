// NOTE.ENV's folder that cannot be written in: the "Sorry" box, nothing written anywhere, a
// previous NOTE.ENV intact.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace {

namespace fs = std::filesystem;

bool SetImmutable(const std::string& folder, bool on)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return ok;
}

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

TEST(FaultDat, ReadOnlyDatFolderGetsTheSorryBoxAndKeepsEveryFile)
{
    struct Case {
        const char* text;
        const char* oldNote;     // null: none
        const char* oldConfig;
    };
    const Case cases[] = {
        {"no NOTE.ENV yet", nullptr, nullptr},
        {"a previous NOTE.ENV", "the previous NOTE.ENV", nullptr},
        {"a previous NOTE.ENV and configuration", "the previous NOTE.ENV", "[Settings]\r\nPageLength=50\r\n"},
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
            std::string shot = s.Outside() + "/sorry.png";
            ProcessResult r = s.Run("F10 F3 shot=" + shot + " Enter");
            EXPECT_EQ(r.status, 0) << w.text << ", " << c.text << "\n" << r.err;
            EXPECT_EQ(r.err, "") << w.text << ", " << c.text;
            Framebuffer screen;
            ASSERT_TRUE(LoadShot(shot, &screen)) << w.text << ", " << c.text;
            EXPECT_TRUE(SorryBoxSays(screen, "Could not create C:\\_DAT\\NOTE.ENV")) << w.text << ", " << c.text;
            // Neither NOTE.ENV nor the configuration, and no temporary file beside them.
            EXPECT_EQ(Tree(s.Drive()), before) << w.text << ", " << c.text;
        }
    }
    if (ran == 0)
        GTEST_SKIP() << "no folder that the superuser cannot write in: " << skipped;
    if (!skipped.empty())
        std::printf("[ NOTE     ] not tried: %s\n", skipped.c_str());
}

}  // namespace
