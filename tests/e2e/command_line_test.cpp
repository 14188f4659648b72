// The built program's command line: help and version, refused options, options over the
// environment, and the lines that say in host terms where the files went.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e.h"

namespace {

// The key script "F10 F3" would save if the program got as far as reading it, so an unchanged
// drive tree shows that each of these command lines ended earlier.
TEST(CommandLine, HelpVersionAndRefusalsEndBeforeTheProgramStarts)
{
    struct Case {
        const char* text;
        std::vector<std::string> args;
        int status;
        const char* out;   // standard output starts so
        const char* err;   // standard error starts so
    };
    const Case cases[] = {
        {"--help", {"--help"}, 0, "usage: envtune ", ""},
        {"-h, with a key script that would save", {"-h"}, 0, "usage: envtune ", ""},
        {"--version", {"--version"}, 0, "envtune " ENVTUNE_PROJECT_VERSION "\n", ""},
        {"-V", {"-V"}, 0, "envtune " ENVTUNE_PROJECT_VERSION "\n", ""},
        {"an unknown option", {"--bogus"}, 2, "", "envtune: unknown option '--bogus'\nusage: envtune "},
        {"a stray argument", {"C:\\NOTES.NDB"}, 2, "",
         "envtune: unexpected argument 'C:\\NOTES.NDB' (the program takes no arguments)\nusage: envtune "},
        {"a bad window setting as an option", {"--scale", "17"}, 2, "",
         "envtune: --scale must be a whole number from 1 to 16, not \"17\"\n"},
        {"an option naming a drive wrongly", {"--drive", "C:/x"}, 2, "",
         "envtune: --drive: malformed entry \"C:/x\" (want LETTER=/host/folder)\n"},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string before = Tree(s.Drive());
        ProcessResult r = s.RunArgs(c.args, "F10 F3");
        EXPECT_EQ(r.status, c.status) << c.text << "\n" << r.err;
        // rfind with position 0 matches only at the start, which makes this a prefix test. An
        // empty prefix matches any output, so the case where standard error must stay empty needs
        // the separate check below.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.text << ": " << r.out;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.text << ": " << r.err;
        if (!*c.err) {
            EXPECT_EQ(r.err, "") << c.text;
        }
        EXPECT_EQ(Tree(s.Drive()), before) << c.text << ": the program did not run";
    }
}

// The environment and the options disagree on purpose: the environment names the scratch drive and
// a script that cancels, the options name another folder and a script that types 7 and saves.
// Files in the other folder show that both options won.
TEST(CommandLine, OptionsOverrideTheEnvironment)
{
    Scratch s;
    std::string other = s.Temp("other");
    std::filesystem::create_directories(other + "/_DAT");
    // The environment's drive and key script would cancel on the scratch drive; the options win.
    ProcessResult r = s.RunArgs({"--drive", "C=" + other, "--keys", "\"7\" F10 F3", "--frontend", "headless"}, "Esc");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NoteEnvOf(s), "") << "the environment's drive was not used";
    // The page length follows the 80-byte last-file field, so its two bytes at offset 80 change
    // from 60 to 7, that is from 3C 00 to 07 00. The rest must keep its default.
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(7));   // typing replaces the selected text
    EXPECT_EQ(ReadBytes(other + "/_DAT/note.env"), want);
    EXPECT_EQ(r.err, FileLines({"wrote " + other + "/_DAT/note.env", "wrote " + other + "/envtune.cfg"}));
}

TEST(CommandLine, TheFileLinesComeAfterTheRunAndQuietSilencesThem)
{
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* keys;
        bool oldConfig;
        const char* lines;   // "R" read, "N" NOTE.ENV written, "C" the configuration written
    };
    const Case cases[] = {
        {"a save on an empty drive", {}, "F10 F3", false, "NC"},
        {"a save after reading the remembered values", {}, "F10 F3", true, "RNC"},
        {"a save, quiet", {"-q"}, "F10 F3", true, ""},
        {"a save, --quiet", {"--quiet"}, "F10 F3", false, ""},
        {"cancelled: nothing saved, nothing said, not even what was read", {}, "Esc", true, ""},
        {"answered No", {}, "F10 F6", true, ""},
    };
    for (const Case& c : cases) {
        Scratch s;
        // The old configuration has an upper-case name, and saving must reuse that file, not add a
        // lower-case one. The expected "wrote" line below therefore depends on oldConfig.
        if (c.oldConfig)
            WriteBytes(s.Drive("ENVTUNE.CFG"), "[Settings]\r\nPageLength=50\r\n");
        ProcessResult r = s.RunArgs(c.args, c.keys);
        ASSERT_EQ(r.status, 0) << c.text << "\n" << r.err;
        std::vector<std::string> steps;
        for (const char* l = c.lines; *l; ++l) {
            if (*l == 'R') steps.push_back("read " + s.Drive("ENVTUNE.CFG"));
            if (*l == 'N') steps.push_back("wrote " + s.Drive("_DAT/note.env"));
            if (*l == 'C') steps.push_back("wrote " + s.Drive(c.oldConfig ? "ENVTUNE.CFG" : "envtune.cfg"));
        }
        // The whole of standard error is compared, so order counts, and a case with no letters
        // demands complete silence.
        EXPECT_EQ(r.err, FileLines(steps)) << c.text;
    }
}

// The extra setting replaces the default ENVTUNE_DRIVES entirely, so it has to name C: again
// beside A:. The card folder is never created, and the exact comparison would fail if the notice
// came twice or after the saved lines.
TEST(CommandLine, ACardNotInsertedIsNamedOnceAndTheProgramRuns)
{
    Scratch s;
    std::string card = s.Temp("card");
    ProcessResult r = s.Run("F10 F3", {{"ENVTUNE_DRIVES", "C=" + s.Drive() + ",A=" + card}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "envtune: drive A: folder " + card + " does not exist; the drive is not ready\n" + SavedLines(s));
}

}  // namespace
