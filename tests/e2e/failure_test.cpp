// NOTE.ENV that cannot be made or written: the "Sorry" boxes, and what is still saved.
#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace {

TEST(SaveFailure, WithoutADatFolderTheBoxSaysSoAndNothingIsSaved)
{
    for (bool oldConfig : {false, true}) {
        Scratch s;
        std::filesystem::remove(s.Drive("_DAT"));
        if (oldConfig)
            WriteBytes(s.Drive("envtune.cfg"), "[Settings]\r\nPageLength=50\r\n");
        std::string before = Tree(s.Drive());
        std::string shot = s.Temp("sorry.png");
        ProcessResult r = s.Run("F10 F3 shot=" + shot + " Enter");
        // The box for the palmtop's user; the status and the host's reason for a script.
        EXPECT_EQ(r.status, 5) << r.err;
        EXPECT_EQ(r.err, "envtune: could not write " + s.Drive("_dat/note.env") + ": No such file or directory\n");
        Framebuffer screen;
        ASSERT_TRUE(LoadShot(shot, &screen));
        EXPECT_TRUE(SorryBoxSays(screen, "Could not create C:\\_DAT\\NOTE.ENV")) << "no _DAT";
        EXPECT_EQ(Tree(s.Drive()), before) << (oldConfig ? "with" : "without") << " an old configuration";
    }
}

TEST(SaveFailure, ADiskThatFillsKeepsTheOldNoteEnvAndStillSavesWhatFits)
{
    // A file size limit stands for the full disk: the 168 bytes of NOTE.ENV do not fit under
    // 150, the 117 of the configuration do, and nothing fits under 50. The screenshot
    // goes to standard output, a pipe, which the limit does not reach.
    const std::string oldNote = "the previous NOTE.ENV";
    const std::string oldConfig = "[Settings]\r\nPageLength=50\r\nTopMargin=1\r\nBottomMargin=1\r\n";
    struct Case {
        const char* text;
        long limit;
        std::string config;   // envtune.cfg afterwards
        bool configWritten;
    };
    const Case cases[] = {
        {"room for the configuration", 150,
         "[Settings]\r\nPageLength=50\r\nTopMargin=1\r\nBottomMargin=1\r\n"
         "LastFile=c:\\_dat\\notes.ndb\r\nInitString=\\027(8U\r\nTermString=\r\n",
         true},
        {"room for nothing", 50, oldConfig, false},
    };
    for (const Case& c : cases) {
        Scratch s;
        WriteBytes(s.Drive("_DAT/NOTE.ENV"), oldNote);
        WriteBytes(s.Drive("envtune.cfg"), oldConfig);
        ProcessResult r = s.Run("F10 F3 shot=/dev/stdout Enter", {}, "", c.limit);
        EXPECT_EQ(r.status, 5) << c.text << "\n" << r.err;
        // What took its file's place is named, and what could not with the system's reason; the
        // values came from the old configuration.
        std::string cfg = s.Drive("envtune.cfg");
        std::string lines = "could not write " + s.Drive("_DAT/NOTE.ENV") + ": File too large";
        if (c.configWritten)
            EXPECT_EQ(r.err, FileLines({lines, "read " + cfg, "wrote " + cfg})) << c.text;
        else
            EXPECT_EQ(r.err, FileLines({lines, "could not write " + cfg + ": File too large"})) << c.text;
        Framebuffer screen;
        ASSERT_TRUE(LoadShotFromMemory(r.out, &screen)) << c.text;
        EXPECT_TRUE(SorryBoxSays(screen, "Could not write to C:\\_DAT\\NOTE.ENV")) << c.text;
        EXPECT_EQ(Tree(s.Drive("_DAT")), "NOTE.ENV=" + oldNote + "\n") << c.text << ": no temporary file left";
        EXPECT_EQ(ReadBytes(s.Drive("envtune.cfg")), c.config) << c.text;
    }
}

}  // namespace
