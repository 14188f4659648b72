// What the host says when it cannot go on as asked, and with which status: every failure names
// the system's reason, a window nobody asked for that cannot open is one line, keys that are
// not there are explained, and a bad key script stops before the default drive is made.
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// Output the caller asked for that the system would not take: the system's reason, and status 6
// (a failed save still decides over it).
TEST(HostMessages, OutputThatCannotBeWrittenEndsWithTheSystemsReason)
{
    struct Case {
        const char* text;
        const char* redirect;   // applied by the shell to the program's standard output
        const char* keys;       // empty: --help and --version are the arguments
        std::vector<std::string> args;
        int status;
        std::string err;        // "{H}" standing for a folder off the drive
    };
    const Case cases[] = {
        {"--help on a full disk", "> /dev/full", "", {"--help"}, 6, "envtune: write error: No space left on device\n"},
        {"--version on a closed standard output", ">&-", "", {"--version"}, 6,
         "envtune: write error: Bad file descriptor\n"},
        {"--version as usual", "> /dev/null", "", {"--version"}, 0, ""},
        {"shot=- on a full disk", "> /dev/full", "shot=- Esc", {}, 6,
         "envtune: shot standard output: No space left on device\n"},
        {"shot=FILE in a folder that is not there", "> /dev/null", "shot={H}/gone/s.png Esc", {}, 6,
         "envtune: shot {H}/gone/s.png: No such file or directory\n"},
        {"shot=FILE that fails, then a save that fails: the save decides", "> /dev/null",
         "shot={H}/gone/s.png F10 F3 Enter", {}, 5, ""},
    };
    for (const Case& c : cases) {
        Scratch s;
        if (c.status == 5)
            fs::remove(s.Drive("_DAT"));
        ProcessOptions o;
        o.args = {"/bin/sh", "-c", std::string("exec \"$@\" ") + c.redirect, "sh", ENVTUNE_BINARY};
        o.args.insert(o.args.end(), c.args.begin(), c.args.end());
        const std::string base = s.Temp("").substr(0, s.Temp("").size() - 1);
        std::string keys = Expand(c.keys, base);
        o.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", s.Temp("")}, {"ENVTUNE_FRONTEND", "headless"},
                 {"ENVTUNE_DRIVES", "C=" + s.Drive()}, {"ENVTUNE_KEYS", keys}};
        o.cwd = s.Outside();
        o.leakCheck = false;   // valgrind would run the shell
        ProcessResult r = RunProcess(o);
        EXPECT_EQ(r.status, c.status) << c.text << "\n" << r.err;
        if (c.status != 5) {
            EXPECT_EQ(r.err, Expand(c.err, base)) << c.text;
        }
    }
}

// A drive folder whose name holds what a terminal would act on: each file is one line, the name
// quoted, nothing of it reaching the terminal raw.
TEST(HostMessages, OddNamesAreQuotedOneFileToALine)
{
    struct Case {
        const char* text;
        std::string before, odd, after;   // the folder's name: the odd part between the others
        const char* escaped;              // the odd part as $'...' shows it
    };
    const Case cases[] = {
        {"a line break", "a", "\n", "b", "\\n"},
        {"a colour code", "", "\x1b", "[31mred", "\\033"},
        {"a Latin-1 byte", "caf", "\xe9", "", "\\351"},
    };
    for (const Case& c : cases) {
        Scratch s;
        const std::string drive = s.Temp(c.before + c.odd + c.after);
        fs::create_directories(drive + "/_DAT");
        ProcessResult r = s.Run("F10 F3", {{"ENVTUNE_DRIVES", "C=" + drive}});
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        auto shown = [&](const std::string& rest) {
            return "'" + s.Temp(c.before) + "'$'" + c.escaped + "''" + c.after + rest + "'";
        };
        EXPECT_EQ(r.err, "envtune: wrote " + shown("/_DAT/note.env") + "\nenvtune: wrote " + shown("/envtune.cfg") + "\n")
            << c.text;
    }
}

// The lines' paths against GNU ls's own quoting of the same files, where that ls is here.
TEST(HostMessages, PathsAreQuotedAsGnuLsQuotesThem)
{
    auto ls = [](std::vector<std::string> args) {
        ProcessOptions o;
        o.args = {"/bin/ls"};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.env = {{"LC_ALL", "C.UTF-8"}};
        o.leakCheck = false;
        return RunProcess(o).out;
    };
    if (ls({"--version"}).find("GNU coreutils") == std::string::npos)
        GTEST_SKIP() << "no GNU ls";
    const char* const names[] = {
        "plain-name_1.2", "My Palmtop", "Bob's palmtop", "it's a 'b'", "a'b$c", "a'b!c", "a&b", "x=y",
        "a\"b", "tab\there", "a\nb", "\x1b[31mred", "caf\xe9", "Z\xc3\xbcrich", ("a\xc2\x9b" "2J"), "x\x7f",
        "\xe2\x80\xa8", "{}", "a[b]", "^a", "~a", "#a", "a#~",
    };
    for (const char* name : names) {
        Scratch s;
        const std::string drive = s.Temp(name);
        fs::create_directories(drive + "/_DAT");
        ProcessResult r = s.Run("F10 F3", {{"ENVTUNE_DRIVES", "C=" + drive}});
        const std::string listed =
            ls({"--quoting-style=shell-escape", "-dU", "--", drive + "/_DAT/note.env", drive + "/envtune.cfg"});
        std::string want;
        for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
            want += "envtune: wrote " + listed.substr(at, end - at) + "\n";
        EXPECT_EQ(r.err, want) << name;
    }
}

// The host's own allocations under a memory limit: Browse on a folder of 32,751 names, which
// a limit just above what the program needs to start leaves no room to list.
class OutOfMemory : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address sanitizer's shadow memory takes more address space than any limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        GTEST_SKIP() << "the address sanitizer's shadow memory takes more address space than any limit";
#endif
#endif
        fs::create_directories(big_ + "/_DAT");
        for (int i = 0; i < 32751; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%05d.NDB", i);
            std::FILE* f = std::fopen((big_ + "/_DAT/" + name).c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
    }

    // The least address space (in KiB, in steps of 500) in which a run on that drive that does
    // not list it ends as usual.
    template <typename Run>
    long Least(long from, Run run)
    {
        for (long kib = from; kib <= 400000; kib += 500)
            if (run(kib))
                return kib;
        ADD_FAILURE() << "no limit lets the program run";
        return 0;
    }

    ProcessResult Headless(long kib, const std::string& keys)
    {
        ProcessOptions o;
        o.args = {"/bin/sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$@\"", "sh", ENVTUNE_BINARY};
        o.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", s_.Temp("")}, {"ENVTUNE_FRONTEND", "headless"},
                 {"ENVTUNE_DRIVES", "C=" + big_}, {"ENVTUNE_KEYS", keys}};
        o.cwd = s_.Outside();
        o.leakCheck = false;   // valgrind needs far more room
        return RunProcess(o);
    }

    struct TtyResult {
        bool ended = false;
        int status = -1;
        std::string out;
        tcflag_t localModes = 0;   // the terminal's after the end
    };

    // The terminal view on a pseudo-terminal of 330 x 60 cells that answers nothing (braille),
    // the keys typed once the screen is drawn.
    TtyResult Tty(long kib, const std::string& keys)
    {
        TtyResult result;
        winsize ws{};
        ws.ws_col = 330;
        ws.ws_row = 60;
        int master = -1;
        pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
        if (pid < 0)
            return result;
        if (pid == 0) {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(kib) * 1024;
            setrlimit(RLIMIT_AS, &limit);
            std::string env[] = {"PATH=/usr/bin:/bin", "HOME=" + s_.Temp(""), "TERM=xterm", "ENVTUNE_FRONTEND=tty",
                                 "ENVTUNE_DRIVES=C=" + big_};
            char* envp[] = {env[0].data(), env[1].data(), env[2].data(), env[3].data(), env[4].data(), nullptr};
            char* argv[] = {const_cast<char*>(ENVTUNE_BINARY), nullptr};
            execve(ENVTUNE_BINARY, argv, envp);
            _exit(127);
        }
        bool typed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buffer[65536];
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                result.out.append(buffer, static_cast<size_t>(n));
            } else if (!typed && result.out.find("\xe2\xa0") != std::string::npos) {
                // The screen is drawn and nothing more is coming.
                typed = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        termios after{};
        tcgetattr(master, &after);
        close(master);
        result.ended = WIFEXITED(status);
        result.status = result.ended ? WEXITSTATUS(status) : -1;
        result.localModes = after.c_lflag;
        return result;
    }

    Scratch s_;
    const std::string big_ = s_.Temp("big");
};

TEST_F(OutOfMemory, AHeadlessRunEndsAsThePalmtopsOwnAllocationsDo)
{
    long least = Least(4000, [&](long kib) { return Headless(kib, "Esc").status == 0; });
    ProcessResult r = Headless(least + 1000, "A-r Esc Esc");
    EXPECT_EQ(r.status, 99) << r.err;
    EXPECT_EQ(r.err, "Fatal error: OrbMemFail: Out of memory !\n");
}

// The terminal view gives the terminal back (its modes, the main screen) before the message.
TEST_F(OutOfMemory, TheTerminalViewGivesTheTerminalBackFirst)
{
    const std::string leave = "\x1b[?1049l";
    long least = Least(Least(4000, [&](long kib) { return Headless(kib, "Esc").status == 0; }), [&](long kib) {
        TtyResult r = Tty(kib, "\x1b\x1b");
        return r.status == 0 && r.out.rfind(leave) != std::string::npos;
    });
    TtyResult r = Tty(least + 1000, "\x1br");   // Alt+R: Browse
    ASSERT_TRUE(r.ended) << "no end";
    EXPECT_EQ(r.status, 99);
    size_t left = r.out.rfind(leave);
    ASSERT_NE(left, std::string::npos) << "the main screen never came back";
    EXPECT_EQ(r.out.substr(left + leave.size()), "Fatal error: OrbMemFail: Out of memory !\r\n");
    // A new pseudo-terminal is in cooked mode with echo, as the program found it.
    EXPECT_EQ(r.localModes & (ICANON | ECHO), tcflag_t{ICANON | ECHO}) << "the terminal stays raw";
}

}  // namespace
