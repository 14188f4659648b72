// What the host says when it cannot go on as asked, and with which status: every failure names
// the system's reason, a window nobody asked for that cannot open is one line, keys that are
// not there are explained, and a bad key script stops before the default drive is made.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace fs = std::filesystem;

namespace {

// A display number that no server of the machine's has.
const char kNoDisplay[] = ":4711";

struct Case {
    const char* text;
    std::vector<std::string> args;
    EnvList env;              // over the Scratch's headless run on its drive (kUnset removes)
    int status;
    std::string err;          // standard error, "{H}" standing for the run's HOME
    bool prefixOnly = false;  // err is how standard error starts
    bool stdinTerminal = false;
    bool asNobody = false;    // where a superuser's rights would hide the failure
    // SDL, failing to start on a display that is not there, loses a block inside libdbus: not
    // this program's memory, so valgrind's leak check leaves such a run out.
    bool startsSdl = false;
};

std::string Expand(std::string text, const std::string& home)
{
    for (size_t at; (at = text.find("{H}")) != std::string::npos;)
        text.replace(at, 3, home);
    return text;
}

ProcessResult RunCase(Scratch& s, const Case& c, const std::string& home)
{
    EnvList env = {{"HOME", home}};
    for (const auto& [name, value] : c.env)
        env.emplace_back(name, Expand(value, home));
    if (!c.stdinTerminal && !c.startsSdl)
        return s.RunArgs(c.args, "F10 F3", env);
    // Scratch runs have /dev/null as standard input and valgrind where asked for.
    ProcessOptions o;
    o.args = {ENVTUNE_BINARY};
    o.args.insert(o.args.end(), c.args.begin(), c.args.end());
    o.env = {{"PATH", "/usr/bin:/bin"}, {"ENVTUNE_DRIVES", "C=" + s.Drive()}};
    for (const auto& e : env)
        if (e.second != kUnset)
            o.env.push_back(e);
    if (!c.stdinTerminal)
        o.env.emplace_back("ENVTUNE_KEYS", "F10 F3");
    o.cwd = s.Outside();
    o.stdinTerminal = c.stdinTerminal;
    o.leakCheck = !c.startsSdl;
    return RunProcess(o);
}

TEST(HostMessages, EachFailureNamesItsReasonAndEndsWithItsStatus)
{
    const std::string keysWanted = "(pipe a key script in, or give one with --keys or ENVTUNE_KEYS)";
    const Case cases[] = {
        {"an unknown key token, before the default drive is made",
         {}, {{"ENVTUNE_DRIVES", kUnset}, {"ENVTUNE_KEYS", "F10 Frobnicate"}}, 2,
         "envtune: unknown key script token 'Frobnicate'\n"},
        {"the default drive under a HOME that is not there",
         {}, {{"ENVTUNE_DRIVES", kUnset}, {"HOME", "{H}/gone"}}, 2,
         "envtune: cannot create the default C: drive at {H}/gone/.local/share/envtune/C: home folder {H}/gone: "
         "No such file or directory\n"},
        {"the default drive under XDG_DATA_HOME with a file in its way",
         {}, {{"ENVTUNE_DRIVES", kUnset}, {"XDG_DATA_HOME", "{H}/file/data"}}, 2,
         "envtune: cannot create the default C: drive at {H}/file/data/envtune/C: Not a directory\n"},
        {"the default drive in a home folder without write permission",
         {}, {{"ENVTUNE_DRIVES", kUnset}, {"HOME", "{H}/locked"}}, 2,
         "envtune: cannot create the default C: drive at {H}/locked/.local/share/envtune/C: Permission denied\n",
         false, false, true},
        {"drive C: on a folder out of reach", {}, {{"ENVTUNE_DRIVES", "C={H}/locked/c"}}, 2,
         "envtune: drive C: folder {H}/locked/c: Permission denied\n", false, false, true},
        {"a screenshot that cannot be written: named, the run goes on, and its status says so",
         {}, {{"ENVTUNE_KEYS", "shot={H}/gone/start.png Esc"}}, 6,
         "envtune: shot {H}/gone/start.png: No such file or directory\n"},
        {"a mistyped long option", {"--drvie", "C=/tmp"}, {}, 2,
         "envtune: unknown option '--drvie'; did you mean --drive?\nusage: envtune ", true},
        {"an unknown long option far from any", {"--bogus"}, {}, 2, "envtune: unknown option '--bogus'\nusage:",
         true},
#if defined(ENVTUNE_HAVE_SDL)
        {"a window asked for by name on a display that is not there",
         {"--frontend", "sdl"}, {{"DISPLAY", kNoDisplay}}, 2,
         std::string("envtune: cannot open display ") + kNoDisplay + ": ", true, false, false, true},
        {"a window nobody asked for on a display that is not there: one line, then the key script",
         {}, {{"ENVTUNE_FRONTEND", kUnset}, {"DISPLAY", kNoDisplay}}, 0,
         std::string("envtune: cannot open a window on display ") + kNoDisplay + ": ", true, false, false, true},
#endif
        {"no keys on standard input, chosen by the program",
         {}, {{"ENVTUNE_FRONTEND", kUnset}, {"ENVTUNE_KEYS", kUnset}}, 3,
         "envtune: no keys: with no window and no terminal the keys come from standard input, which was empty "
         "or closed " + keysWanted + "\n"},
        {"no keys on standard input, the key script named",
         {"--frontend", "headless"}, {{"ENVTUNE_KEYS", kUnset}}, 3,
         "envtune: no keys: with no window and no terminal the keys come from standard input, which was empty "
         "or closed " + keysWanted + "\n"},
        {"a key script that runs out", {}, {{"ENVTUNE_KEYS", "F10"}}, 3, "envtune: key script exhausted\n"},
        {"keys typed at a terminal whose output goes elsewhere (envtune > out)",
         {}, {{"ENVTUNE_FRONTEND", kUnset}, {"ENVTUNE_KEYS", kUnset}}, 2,
         "envtune: standard output is not a terminal, so there is no terminal view, and keys typed here would be "
         "read as a key script: run envtune without redirecting its output, or give it a key script (--keys, "
         "ENVTUNE_KEYS, or piped into it)\n",
         false, true},
    };
    int nobodyUid = -1, nobodyGid = -1;
    std::string whyNot;
    bool nobody = NobodyCanRun(&nobodyUid, &nobodyGid, &whyNot);
    for (const Case& c : cases) {
        if (c.asNobody && !nobody) {
            std::printf("skipped \"%s\": %s\n", c.text, whyNot.c_str());
            continue;
        }
        Scratch s;
        const std::string home = s.Temp("home");
        fs::create_directories(home + "/locked");
        WriteBytes(home + "/file", "in the way");
        if (c.asNobody) {
            s.RunAs(nobodyUid, nobodyGid);
            ASSERT_EQ(chown(home.c_str(), static_cast<uid_t>(nobodyUid), static_cast<gid_t>(nobodyGid)), 0);
            fs::create_directories(home + "/locked/c");
            ASSERT_EQ(chmod((home + "/locked").c_str(), 0500), 0);
        }
        ProcessResult r = RunCase(s, c, home);
        std::string want = Expand(c.err, home);
        EXPECT_EQ(r.status, c.status) << c.text << "\n" << r.err;
        if (c.prefixOnly)
            EXPECT_EQ(r.err.substr(0, want.size()), want) << c.text;
        else
            EXPECT_EQ(r.err, want) << c.text;
        // Nothing that stops before the program starts has made a drive.
        if (c.status == 2) {
            EXPECT_FALSE(fs::exists(home + "/.local")) << c.text << ": a default drive was made";
        }
    }
}

// The window line names what happens next and the run goes on as without a display.
TEST(HostMessages, AWindowThatCannotOpenIsOneLineAndTheKeysRunOn)
{
#if !defined(ENVTUNE_HAVE_SDL)
    GTEST_SKIP() << "built without the window";
#endif
    Scratch s;
    ProcessOptions o;
    o.args = {ENVTUNE_BINARY};
    o.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", s.Temp("home")}, {"ENVTUNE_DRIVES", "C=" + s.Drive()},
             {"ENVTUNE_KEYS", "F10 F3"}, {"DISPLAY", kNoDisplay}};
    o.cwd = s.Outside();
    o.leakCheck = false;   // SDL's own loss, as above
    ProcessResult r = RunProcess(o);
    EXPECT_EQ(r.status, 0) << r.err;
    size_t end = r.err.find('\n');
    ASSERT_NE(end, std::string::npos) << r.err;
    std::string line = r.err.substr(0, end + 1);
    EXPECT_EQ(line.rfind("; carrying on with the key script\n"), line.size() - 34) << line;
    EXPECT_EQ(r.err.substr(end + 1), SavedLines(s));
}

// Without HOME the default drive goes into the account's own home folder, as for a shell.
TEST(HostMessages, WithoutHomeTheAccountsHomeFolderHoldsTheDefaultDrive)
{
    int uid = -1, gid = -1;
    std::string why;
    if (!NobodyCanRun(&uid, &gid, &why))
        GTEST_SKIP() << why;
    const struct passwd* account = getpwuid(static_cast<uid_t>(uid));
    ASSERT_NE(account, nullptr);
    std::string home = account->pw_dir;
    if (fs::exists(home))
        GTEST_SKIP() << "nobody's home folder " << home << " exists: a run would write into it";
    Scratch s;
    s.RunAs(uid, gid);
    ProcessResult r = s.Run("F10 F3", {{"HOME", kUnset}, {"ENVTUNE_DRIVES", kUnset}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "envtune: cannot create the default C: drive at " + home + "/.local/share/envtune/C: home folder " +
                         home + ": No such file or directory\n");
}

}  // namespace
