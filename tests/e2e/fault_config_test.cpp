// A configuration file that is there but cannot be read: the program starts with the defaults,
// saves them, and leaves the thing in the file's place as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e.h"

namespace {

namespace fs = std::filesystem;

// Values that differ from every default, so that a file read after all would show.
const char* const kRemembered = "[Settings]\r\nPageLength=50\r\nTopMargin=9\r\n";

TEST(FaultConfig, ConfigurationThatCannotBeReadGivesTheDefaults)
{
    enum Kind { FOLDER, FOLDER_WITH_FILE, FIFO, DANGLING_LINK, LINK_TO_FOLDER };
    struct Case {
        const char* text;
        Kind kind;
    };
    // Started off the drives, the program reads C:\ENVTUNE.CFG and writes C:\envtune.cfg, which
    // DOS finds under either spelling.
    const Case cases[] = {
        {"ENVTUNE.CFG is an empty folder", FOLDER},
        {"ENVTUNE.CFG is a folder holding a configuration", FOLDER_WITH_FILE},
        {"ENVTUNE.CFG is a FIFO, which no one writes to", FIFO},
        {"ENVTUNE.CFG is a link to nothing", DANGLING_LINK},
        {"ENVTUNE.CFG is a link to a folder", LINK_TO_FOLDER},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string cfg = s.Drive("ENVTUNE.CFG");
        switch (c.kind) {
        case FOLDER: fs::create_directory(cfg); break;
        case FOLDER_WITH_FILE: WriteBytes(cfg + "/ENVTUNE.CFG", kRemembered); break;
        case FIFO: ASSERT_EQ(mkfifo(cfg.c_str(), 0644), 0) << c.text; break;
        case DANGLING_LINK: fs::create_symlink(s.Temp("nothing"), cfg); break;
        case LINK_TO_FOLDER: fs::create_directory_symlink(s.Outside(), cfg); break;
        }
        ProcessResult r = s.Run("F10 F3");
        EXPECT_FALSE(r.timedOut) << c.text << ": the program waited on the file";
        EXPECT_EQ(r.signal, 0) << c.text;
        // Nothing can be written in its place, and the run says what stands there. DOS sees
        // neither a FIFO nor a link to nothing, but a new envtune.cfg beside it would give one
        // DOS name two host files.
        EXPECT_EQ(r.status, 5) << c.text << "\n" << r.err;
        std::vector<std::string> steps = {"wrote " + s.Drive("_DAT/note.env")};
        if (c.kind == FIFO)
            steps.push_back("could not write " + s.Drive("envtune.cfg") + ": ENVTUNE.CFG there is a named pipe (FIFO), not a file");
        else if (c.kind == DANGLING_LINK)
            steps.push_back("could not write " + s.Drive("envtune.cfg") + ": ENVTUNE.CFG there is a symbolic link to nothing, not a file");
        else
            steps.push_back("could not write " + cfg + ": Is a directory");
        EXPECT_FALSE(fs::exists(s.Drive("envtune.cfg")) && fs::symlink_status(s.Drive("envtune.cfg")).type() == fs::file_type::regular) << c.text;
        EXPECT_EQ(r.err, FileLines(steps)) << c.text;
        EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << c.text;

        // What stood in the file's place is still there as it was.
        auto kind = fs::symlink_status(cfg).type();
        switch (c.kind) {
        case FOLDER:
            EXPECT_EQ(kind, fs::file_type::directory) << c.text;
            EXPECT_TRUE(fs::is_empty(cfg)) << c.text;
            break;
        case FOLDER_WITH_FILE:
            EXPECT_EQ(ReadBytes(cfg + "/ENVTUNE.CFG"), kRemembered) << c.text;
            break;
        case FIFO: EXPECT_EQ(kind, fs::file_type::fifo) << c.text; break;
        case DANGLING_LINK:
        case LINK_TO_FOLDER: EXPECT_EQ(kind, fs::file_type::symlink) << c.text; break;
        }
        EXPECT_EQ(Tree(s.Outside()), "") << c.text << ": nothing written through a link";
    }
}

TEST(FaultConfig, ConfigurationWithoutReadPermissionGivesTheDefaults)
{
    // The superuser reads any file whatever its mode, so the program runs as nobody.
    int uid = -1, gid = -1;
    std::string why;
    if (!NobodyCanRun(&uid, &gid, &why))
        GTEST_SKIP() << "needs a run as another user: " << why;
    struct Case {
        const char* text;
        mode_t mode;
        std::string after;   // the file once the defaults are saved
        bool written;
    };
    const Case cases[] = {
        // Without a write bit DOS sees a read-only file, which is not replaced.
        {"no permission at all", 0000, kRemembered, false},
        // What could not be read is not kept: the saved file holds the values on the screen.
        {"writable but not readable", 0222, DefaultConfig(), true},
    };
    for (const Case& c : cases) {
        Scratch s;
        s.RunAs(uid, gid);
        std::string cfg = s.Drive("ENVTUNE.CFG");
        WriteBytes(cfg, kRemembered);
        ASSERT_EQ(chmod(cfg.c_str(), c.mode), 0) << c.text;
        ProcessResult r = s.Run("F10 F3");
        EXPECT_EQ(r.status, c.written ? 0 : 5) << c.text << "\n" << r.err;
        std::vector<std::string> steps = {"wrote " + s.Drive("_DAT/note.env")};
        steps.push_back(c.written ? "wrote " + cfg : "could not write " + cfg + ": Permission denied");
        EXPECT_EQ(r.err, FileLines(steps)) << c.text << ": a file not read is not named";
        EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << c.text << ": the remembered values were not read";
        EXPECT_EQ(ReadBytes(cfg), c.after) << c.text;
    }
}

// A configuration file past the bound: the defaults, one line after the program ends, and the
// file as it was, although the run saves into the very same file.
TEST(FaultConfig, ConfigurationLargerThanTheBoundIsNotReadNorWrittenOver)
{
    Scratch s;
    std::string cfg = s.Drive("ENVTUNE.CFG");
    std::string huge = std::string(kRemembered) + std::string((1u << 20) - std::strlen(kRemembered) + 1, '\n');
    WriteBytes(cfg, huge);
    ProcessResult r = s.Run("F10 F3");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, FileLines({cfg + " is larger than 1 MiB: not read, and left as it was",
                                "wrote " + s.Drive("_DAT/note.env")}));
    EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << "the remembered values were not read";
    EXPECT_TRUE(ReadBytes(cfg) == huge) << "the file was written over";
    EXPECT_EQ(FindCaseless(s.Drive(), "envtune.cfg"), cfg) << "and no second file beside it";
}

}  // namespace
