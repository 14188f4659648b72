// Saves of the built program where the host limits or owns what it writes: a file size limit
// (ulimit -f), and the superuser saving into a user's drive.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace {

namespace fs = std::filesystem;

const std::string kOldNote(168, 'o');
const char* const kOldCfg = "[Settings]\r\nPageLength=50\r\n";

// The names the program's temporaries take, anywhere on the drive.
std::string Temporaries(const Scratch& s)
{
    std::string found;
    for (const auto& e : fs::recursive_directory_iterator(s.Drive()))
        if (e.path().filename().string().rfind(".envtune-", 0) == 0)
            found += e.path().string() + " ";
    return found;
}

TEST(FaultSave, AFileSizeLimitFailsTheSaveWithItsReasonInsteadOfEndingTheProgram)
{
    struct Case {
        const char* text;
        bool before;   // old files there
        long limit;
    };
    const Case cases[] = {
        {"no room for any byte, old files there", true, 0},
        {"room for the configuration only, old files there", true, 160},
        {"no room for any byte, no files before", false, 0},
    };
    for (const Case& c : cases) {
        Scratch s;
        if (c.before) {
            WriteBytes(s.Drive("_DAT/NOTE.ENV"), kOldNote);
            WriteBytes(s.Drive("envtune.cfg"), kOldCfg);
        }
        s.DefaultFileSizeSignal();
        ProcessResult r = s.Run("F10 F3 Enter", {}, "", c.limit);
        EXPECT_EQ(r.signal, 0) << c.text << ": ended by a signal";
        EXPECT_EQ(r.status, 5) << c.text << "\n" << r.err;
        const std::string note = s.Drive(c.before ? "_DAT/NOTE.ENV" : "_DAT/note.env");
        EXPECT_NE(r.err.find("envtune: could not write " + note + ": File too large\n"), std::string::npos)
            << c.text << "\n" << r.err;
        if (c.before) {
            EXPECT_EQ(ReadBytes(note), kOldNote) << c.text;
        } else {
            EXPECT_FALSE(fs::exists(note)) << c.text;
        }
        EXPECT_EQ(Temporaries(s), "") << c.text << ": a temporary left behind";
    }
}

TEST(FaultSave, TheSuperuserSavingIntoAUsersDriveLeavesTheUserTheirFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the superuser";
    int uid = -1, gid = -1;
    std::string why;
    if (!NobodyCanRun(&uid, &gid, &why))
        GTEST_SKIP() << "needs a run as another user: " << why;
    // Files the user had keep their owner and mode; files the superuser makes there are the
    // folder owner's, as the user's own save would have made them.
    for (bool before : {true, false}) {
        const char* text = before ? "the user's files there" : "no files before";
        Scratch s;
        s.RunAs(uid, gid);   // the drive is the user's
        const std::string note = s.Drive("_DAT/note.env"), cfg = s.Drive("envtune.cfg");
        for (const auto& [path, mode] : {std::pair{note, 0600}, std::pair{cfg, 0640}}) {
            if (!before)
                break;
            WriteBytes(path, path == note ? kOldNote : kOldCfg);
            ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)), 0) << path;
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0) << path;
        }
        s.RunAsCaller();
        ProcessResult r = s.Run(before ? "F10 F3" : "F10 F3 Enter");
        ASSERT_EQ(r.status, 0) << text << "\n" << r.err;
        for (const auto& [path, mode] : {std::pair{note, 0600}, std::pair{cfg, 0640}}) {
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0) << text << ": " << path;
            EXPECT_EQ(st.st_uid, static_cast<uid_t>(uid)) << text << ": " << path << ": owner";
            EXPECT_EQ(st.st_gid, static_cast<gid_t>(gid)) << text << ": " << path << ": group";
            if (before) {
                EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(mode)) << text << ": " << path << ": mode";
            }
        }
        // The user's own next save goes through, and they read their file.
        s.RunAs(uid, gid);
        r = s.Run("F10 F3");
        EXPECT_EQ(r.status, 0) << text << "\n" << r.err;
        EXPECT_EQ(r.err, FileLines({"read " + cfg, "wrote " + note, "wrote " + cfg})) << text;
        EXPECT_EQ(Temporaries(s), "") << text;
    }
}

// A configuration that its reader took (at most 1 MiB) but that would be larger written back
// (each line gains its CR): not written, as the next run would refuse it; the run says so.
TEST(FaultSave, AConfigurationIsNeverWrittenLargerThanItsReaderTakes)
{
    Scratch s;
    std::string cfg = "[Settings]\r\nPageLength=50\r\n";
    while (cfg.size() + 4 <= (1u << 20))
        cfg += "; x\n";
    cfg += std::string((1u << 20) - cfg.size(), ';');
    ASSERT_EQ(cfg.size(), 1u << 20);
    WriteBytes(s.Drive("envtune.cfg"), cfg);
    ProcessResult r = s.Run("F10 F3");
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("envtune: could not write " + s.Drive("envtune.cfg") +
                         ": the new text is larger than its reader takes ("),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" bytes, at most 1048576): not written\n"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadBytes(s.Drive("envtune.cfg")) == cfg) << "the file was written over";
    EXPECT_EQ(NoteEnvOf(s).substr(80, 2), std::string("\x32\x00", 2)) << "the values were read: PageLength 50";
}

}  // namespace
