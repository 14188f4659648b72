// The machine around the program: display start-up on the desktop profile, settings that
// cannot be used, a key script that runs out, the default drive.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace {

// In the failing start-up cases this is the whole of standard error: their saved is false, so no
// lines about written files are added to it.
const char* const kInitFailed = "Fatal error: Init failed - CGAGRAPH not loaded ?\n";

// A driver program that counts its runs beside itself and ends with the given status.
std::string Driver(const Scratch& s, const char* name, int status)
{
    std::string path = s.Temp(name);
    // The shell expands $0 to the script's own path, so a driver named cgagraph logs to
    // cgagraph.runs in the same folder. Each run appends "run" and a line break, four bytes, and
    // the run count is worked out from that size.
    WriteBytes(path, "#!/bin/sh\necho run >> \"$0.runs\"\nexit " + std::to_string(status) + "\n");
    // The program starts the driver as a command of its own, which needs the execute bit.
    chmod(path.c_str(), 0755);
    return path;
}

TEST(Machine, DesktopStartsOnlyWithAGraphicsDriver)
{
    struct Case {
        const char* text;
        const char* driver;   // null: CGAGRAPH unset; "ok"/"bad": a counting driver; else a path
        const char* keys;
        int status;
        const char* err;
        int runs;             // of the counting driver
        bool saved;
    };
    // A driver that loads is run once at the start and once at the end, hence 2 runs even when Esc
    // leaves without saving. One that fails to load ends the program at once, hence 1.
    const Case cases[] = {
        {"CGAGRAPH unset", nullptr, "F10 F3", 1, kInitFailed, 0, false},
        {"CGAGRAPH names nothing", "/nonexistent/cgagraph", "F10 F3", 1, kInitFailed, 0, false},
        {"the driver fails to load", "bad", "F10 F3", 1, kInitFailed, 1, false},
        {"/bin/true loads the driver", "/bin/true", "F10 F3", 0, "", 0, true},
        {"the driver runs again at the end", "ok", "Esc", 0, "", 2, false},
        {"the driver loads, the settings are saved, it runs again", "ok", "F10 F3", 0, "", 2, true},
    };
    for (const Case& c : cases) {
        // A new Scratch for each case keeps the run log and the saved files of one case out of the
        // next.
        Scratch s;
        EnvList env = {{"ENVTUNE_MACHINE", "desktop"}};
        // A std::string must not be built from a null pointer, so null becomes the empty string,
        // which below means that CGAGRAPH is not passed.
        std::string driver = c.driver ? c.driver : "";
        if (driver == "ok" || driver == "bad")
            driver = Driver(s, "cgagraph", driver == "ok" ? 0 : 1);
        if (!driver.empty())
            env.emplace_back("CGAGRAPH", driver);
        ProcessResult r = s.Run(c.keys, env);
        EXPECT_EQ(r.status, c.status) << c.text;
        EXPECT_EQ(r.err, c.err + (c.saved ? SavedLines(s) : "")) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        std::string runs = ReadBytes(s.Temp("cgagraph.runs"));
        // Two runs leave 8 bytes, and 8 / 4 is 2. Cases without a counting driver have no log
        // file, so this relies on ReadBytes giving an empty string for a missing file.
        EXPECT_EQ(runs.size() / 4, static_cast<size_t>(c.runs)) << c.text;
        EXPECT_EQ(NoteEnvOf(s), c.saved ? DefaultNoteEnv() : "") << c.text;
    }
}

TEST(Machine, TheDriverGetsTheUsersEnvironmentWithoutTheOptions)
{
    Scratch s;
    std::string driver = s.Temp("cgagraph");
    // The redirection overwrites, so after several runs the file holds the environment of the last
    // one. The script's status is that of env, so the driver counts as loaded when env succeeds.
    WriteBytes(driver, "#!/bin/sh\nenv > \"$0.env\"\n");
    chmod(driver.c_str(), 0755);
    // The settings come as options; the user's own variables, ENVTUNE_ ones included, stay.
    ProcessResult r = s.RunArgs({"--machine", "desktop", "--frontend", "headless", "--drive", "C=" + s.Drive(),
                                 "--keys", "Esc"},
                                "", {{"ENVTUNE_FRONTEND", kUnset}, {"ENVTUNE_DRIVES", kUnset}, {"ENVTUNE_KEYS", kUnset},
                                     {"ENVTUNE_PALETTE", "plain"}, {"CGAGRAPH", driver}, {"USER_SETTING", "kept"}});
    EXPECT_EQ(r.status, 0) << r.err;
    // The leading line break lets a search for a line break plus a name match the first variable
    // too, and keeps a name from matching in the middle of a longer one.
    std::string env = "\n" + ReadBytes(driver + ".env");
    for (const char* given : {"\nENVTUNE_PALETTE=plain\n", "\nUSER_SETTING=kept\n", "\nCGAGRAPH="})
        EXPECT_NE(env.find(given), std::string::npos) << given << " in" << env;
    // These patterns stop at the equals sign, so a variable passed on with an empty value would be
    // found as well.
    for (const char* added : {"\nENVTUNE_MACHINE=", "\nENVTUNE_FRONTEND=", "\nENVTUNE_DRIVES=", "\nENVTUNE_KEYS="})
        EXPECT_EQ(env.find(added), std::string::npos) << added << " in" << env;
}

TEST(Machine, PalmtopProfilesStartWithoutADriver)
{
    for (const char* profile : {"100lx", "200lx", "95lx"}) {
        Scratch s;
        // This driver would load if it were started, so an empty log shows that it was not run,
        // rather than that it failed.
        std::string driver = Driver(s, "cgagraph", 0);
        ProcessResult r = s.Run("F10 F3", {{"ENVTUNE_MACHINE", profile}, {"CGAGRAPH", driver}});
        EXPECT_EQ(r.status, 0) << profile << "\n" << r.err;
        EXPECT_EQ(ReadBytes(s.Temp("cgagraph.runs")), "") << profile << ": the service is built in";
        EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << profile;
    }
}

TEST(Machine, ASettingThatCannotBeUsedStopsTheMachineBeforeTheProgram)
{
    struct Case {
        const char* text;
        const char* name;
        const char* value;
        const char* mention;   // the line names what is wrong
    };
    const Case cases[] = {
        {"a drive without a folder", "ENVTUNE_DRIVES", "C", "ENVTUNE_DRIVES"},
        {"a drive given twice", "ENVTUNE_DRIVES", "C=/tmp,C=/var", "given twice"},
        {"a drive that is not a letter", "ENVTUNE_DRIVES", "1=/tmp", "ENVTUNE_DRIVES"},
        {"an empty drive list", "ENVTUNE_DRIVES", ",", "ENVTUNE_DRIVES"},
        {"an unknown machine", "ENVTUNE_MACHINE", "300lx", "300lx"},
        {"an empty machine name", "ENVTUNE_MACHINE", "", "machine"},
        {"an unknown front end", "ENVTUNE_FRONTEND", "vga", "vga"},
        {"a window without a display", "ENVTUNE_FRONTEND", "sdl", "envtune: "},
        {"an unknown key", "ENVTUNE_KEYS", "F10 Bogus F3", "Bogus"},
        {"an unknown key after a shot", "ENVTUNE_KEYS", "shot=x.png F11", "F11"},
        {"no drive C:", "ENVTUNE_DRIVES", "A=/tmp", "maps no drive C:"},
        {"C: on a folder that is not there", "ENVTUNE_DRIVES", "C=/nonexistent/c",
         "drive C: folder /nonexistent/c does not exist"},
        // The window's settings stop every run, not only the window's: a value that a window
        // would refuse is refused before the front end is even chosen.
        {"a scale of 0 without a window", "ENVTUNE_SCALE", "0", "ENVTUNE_SCALE must be"},
        {"a pixel shape without a window", "ENVTUNE_PIXELS", "wide", "ENVTUNE_PIXELS must be"},
        {"an amber palette without a window", "ENVTUNE_PALETTE", "amber", "ENVTUNE_PALETTE must be"},
        {"a terminal drawing without a terminal", "ENVTUNE_TTY_GRAPHICS", "ascii", "ENVTUNE_TTY_GRAPHICS must be"},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string before = Tree(s.Drive());
        EnvList env = {{c.name, c.value}};
        // Run takes the key script as its own argument. For ENVTUNE_KEYS the bad script is given
        // both there and in env, so no good script can take its place.
        ProcessResult r = s.Run(c.name == std::string("ENVTUNE_KEYS") ? c.value : "F10 F3", env);
        EXPECT_EQ(r.status, 2) << c.text << "\n" << r.err;
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(r.err.rfind("envtune: ", 0), 0u) << c.text << ": " << r.err;
        // The first line break must also be the last character, which allows exactly one line.
        // Empty output would pass here, since npos equals size() - 1 when the size is 0, but the
        // prefix check above rejects it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.text << ": one line: " << r.err;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.text << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_EQ(Tree(s.Drive()), before) << c.text << ": the program did not run";
    }
}

TEST(Machine, AKeyScriptThatRunsOutStopsTheProgram)
{
    struct Case {
        const char* text;
        const char* keys;
    };
    const Case cases[] = {
        {"no keys", ""},
        {"only a shot", "shot=start.png"},
        {"the dialog still open", "Tab \"5\""},
        {"the question still open", "F10"},
        {"the Sorry box still open", "F10 F3"},
    };
    for (const Case& c : cases) {
        Scratch s;
        // Without the folder the save fails, which brings up the Sorry box. The removal comes
        // before the snapshot, so that the later comparison expects the folder to be still
        // missing.
        if (std::string(c.text) == "the Sorry box still open")
            std::filesystem::remove(s.Drive("_DAT"));
        std::string before = Tree(s.Drive());
        ProcessResult r = s.Run(c.keys);
        // A save that failed before the keys ran out is named all the same, and decides the status.
        const bool saveFailed = std::string(c.text) == "the Sorry box still open";
        EXPECT_EQ(r.status, saveFailed ? 5 : 3) << c.text;
        std::string failed = saveFailed
                                 ? "envtune: could not write " + s.Drive("_dat/note.env") + ": No such file or directory\n"
                                 : "";
        // The order matters: the line about the keys comes first, and the failed save is named
        // after it.
        EXPECT_EQ(r.err, "envtune: key script exhausted\n" + failed) << c.text;
        EXPECT_EQ(Tree(s.Drive()), before) << c.text;
    }
}

TEST(Machine, WithoutADisplayOrATerminalTheKeysComeFromTheScript)
{
    struct Case {
        const char* text;
        EnvList env;
        int status;
        bool saved;
    };
    // In the second case kUnset takes away the script that Run is given, so the program turns to
    // standard input, finds no key there and ends with status 3, nothing saved.
    const Case cases[] = {
        {"no front end named", {{"ENVTUNE_FRONTEND", kUnset}}, 0, true},
        {"no key script: standard input, here empty", {{"ENVTUNE_KEYS", kUnset}}, 3, false},
    };
    for (const Case& c : cases) {
        Scratch s;
        ProcessResult r = s.Run("F10 F3", c.env);
        EXPECT_EQ(r.status, c.status) << c.text << "\n" << r.err;
        EXPECT_EQ(NoteEnvOf(s), c.saved ? DefaultNoteEnv() : "") << c.text;
    }
}

TEST(Machine, WithoutADriveListCIsMadeInTheDataFolderWithAnEmptyDat)
{
    Scratch s;
    std::string data = s.Temp("data");
    ProcessResult r = s.Run("F10 F3", {{"ENVTUNE_DRIVES", kUnset}, {"XDG_DATA_HOME", data}});
    // After a failed run the files below would say nothing useful, so the test stops here.
    ASSERT_EQ(r.status, 0) << r.err;
    // A save needs _DAT to exist, so the first line also shows that the program made that folder
    // itself along with the drive. The lines must come in the order of writing, note.env before
    // envtune.cfg.
    EXPECT_EQ(r.err, FileLines({"wrote " + data + "/envtune/C/_DAT/note.env", "wrote " + data + "/envtune/C/envtune.cfg"}));
    EXPECT_EQ(ReadBytes(data + "/envtune/C/_DAT/note.env"), DefaultNoteEnv());
    EXPECT_EQ(ReadBytes(data + "/envtune/C/envtune.cfg"), DefaultConfig());
}

}  // namespace
