// The terminal view in a tmux window of its own: the braille picture read back from the pane
// against the headless screen, keys sent as the terminal sends them, a full run that saves, a
// terminal too small until it is resized, and the terminal put back after an end by signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "support/temp_drive.h"
#include "support/x11_process.h"

namespace fs = std::filesystem;

namespace {

// The pane's braille rows back as screen pixels; false when fewer than 50 rows of 320 braille
// characters are there.
bool ScreenFromPane(const std::string& pane, Framebuffer* screen)
{
    std::memset(screen->MutableBits(), 0, Framebuffer::kStride * Framebuffer::kHeight);
    static const int kDot[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}};
    std::stringstream lines(pane);
    std::string line;
    int row = 0;
    while (row < 50 && std::getline(lines, line)) {
        int col = 0;
        size_t start = line.find_first_not_of(' ');   // a larger terminal centres the picture
        for (size_t i = start == std::string::npos ? line.size() : start; i + 2 < line.size() && col < 320;
             i += 3, ++col) {
            auto b0 = static_cast<uint8_t>(line[i]), b1 = static_cast<uint8_t>(line[i + 1]);
            if (b0 != 0xE2 || (b1 & 0xFC) != 0xA0)
                break;   // not U+2800-U+28FF
            int dots = (b1 & 0x03) << 6 | (static_cast<uint8_t>(line[i + 2]) & 0x3F);
            for (int d = 0; d < 8; ++d)
                if (dots >> d & 1) {
                    int x = col * 2 + kDot[d][0], y = row * 4 + kDot[d][1];
                    screen->MutableBits()[y * Framebuffer::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
        }
        if (col == 320)
            ++row;
        else if (row > 0)
            return false;   // the picture's rows must follow one another
    }
    return row == 50;
}

class TtyRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        tmux_ = FindProgram("tmux");
        if (tmux_.empty())
            GTEST_SKIP() << "tmux is missing (package tmux): the terminal view tests need it";
        socket_ = scratch_.Temp("tmux.sock");
        fs::create_directories(scratch_.Temp("home"));
    }
    void TearDown() override
    {
        if (tmux_.empty())
            return;
        Tmux({"kill-server"});
        // A server that outlived its socket would keep the program running: end it by pid.
        if (server_ > 0 && kill(server_, 0) == 0)
            kill(server_, SIGTERM);
    }

    std::string Tmux(const std::vector<std::string>& args, int* status = nullptr)
    {
        std::vector<std::string> all = {tmux_, "-u", "-S", socket_, "-f", "/dev/null"};
        all.insert(all.end(), args.begin(), args.end());
        std::string out;
        int s = RunHelper(all, {{"PATH", "/usr/bin:/bin"}, {"HOME", scratch_.Temp("home")}, {"LC_ALL", "C.UTF-8"}},
                          &out);
        if (status)
            *status = s;
        return out;
    }

    // A tmux server now and then fails to come up on a loaded machine ("server exited
    // unexpectedly"); that is tmux's trouble, not the program's, so the start is tried again.
    int NewSession(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {"new-session", "-d", "-s", "t"};
        all.insert(all.end(), args.begin(), args.end());
        int status = -1;
        for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
            if (attempt > 0) {
                Tmux({"kill-server"});
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
            Tmux(all, &status);
        }
        return status;
    }

    // The program in a detached session of the given size, inside a shell that records the
    // terminal's modes before and after it and its exit status, then stays so the pane can be
    // looked at.
    // With errToPane standard error is the terminal too, as for a user; else it goes to a file.
    void Start(int cols, int rows, bool errToPane = false, const std::string& cwd = "", const std::string& drives = "")
    {
        std::string dir = scratch_.Temp("");
        std::string program = std::string("env -i PATH=/usr/bin:/bin HOME=") + scratch_.Temp("home") +
                              " TERM=screen LC_ALL=C.UTF-8 ENVTUNE_FRONTEND=tty ENVTUNE_DRIVES=" +
                              (drives.empty() ? "C=" + scratch_.Drive() : drives) + " ENVTUNE_READY_FD=3 " +
                              ENVTUNE_BINARY + " 3>" + dir + "ready" + (errToPane ? "" : " 2>" + dir + "err");
        std::string shell = "cd " + (cwd.empty() ? scratch_.Outside() : cwd) + " && stty -a >" + dir + "stty.before; " + program +
                            "; echo $? >" + dir + "status.tmp; stty -a >" + dir + "stty.after; mv " + dir +
                            "status.tmp " + dir + "status; exec sleep 600";
        ASSERT_EQ(NewSession({"-x", std::to_string(cols), "-y", std::to_string(rows), shell}), 0) << "tmux did not start";
        server_ = std::atoi(Tmux({"display-message", "-p", "#{pid}"}).c_str());
        ASSERT_TRUE(scratch_.WaitFile("ready", "ready\n")) << "no ready signal; standard error: " << ReadHostFile(dir + "err");
    }


    std::string Pane() { return Tmux({"capture-pane", "-p", "-t", "t"}); }

    // Captures until the pane shows the expected screen (the program may still be drawing).
    bool PaneShows(const Framebuffer& expected, int* differ, int seconds = 15)
    {
        Framebuffer seen;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        *differ = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ScreenFromPane(Pane(), &seen) && (*differ = PixelsDiffering(seen, expected)) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }


    // The program's own pid: the pane's shell has it as its one child.
    int ProgramPid()
    {
        int shell = std::stoi(Tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"}));
        for (const auto& e : fs::directory_iterator("/proc")) {
            std::string stat = ReadHostFile(e.path().string() + "/stat");
            size_t close = stat.rfind(')');
            int ppid = 0;
            if (close != std::string::npos && std::sscanf(stat.c_str() + close + 2, "%*c %d", &ppid) == 1 &&
                ppid == shell)
                return std::stoi(e.path().filename().string());
        }
        return -1;
    }

    void ExpectTerminalRestored(const char* how)
    {
        EXPECT_EQ(ReadHostFile(scratch_.Temp("stty.after")), ReadHostFile(scratch_.Temp("stty.before")))
            << how << ": the terminal's modes come back as they were";
        EXPECT_EQ(Tmux({"display-message", "-p", "-t", "t", "#{alternate_on} #{cursor_flag}"}), "0 1\n")
            << how << ": the normal screen and a visible cursor are back";
    }

    Scratch scratch_;
    std::string tmux_, socket_;
    int server_ = -1;
};

TEST_F(TtyRun, FullRunDrawnInBraille)
{
    Start(320, 52);
    int differ = 0;
    Framebuffer start = scratch_.Shot("");
    EXPECT_TRUE(PaneShows(start, &differ)) << differ << " pixels differ from the headless start screen";
    Framebuffer seen;
    ASSERT_TRUE(ScreenFromPane(Pane(), &seen));
    EXPECT_TRUE(FindText(seen, "Envtune", true)) << "the title bar";
    EXPECT_TRUE(FindText(seen, "Page Length") || FindText(seen, "age Length")) << "a label";

    // Alt as ESC prefix (M-t), then the function keys as the terminal sends them.
    Tmux({"send-keys", "-t", "t", "6", "6", "M-t", "5"});
    Framebuffer edited = scratch_.Shot("\"66\" A-t \"5\"");
    EXPECT_TRUE(PaneShows(edited, &differ)) << differ << " pixels differ after the edit: only changes were redrawn";
    Tmux({"send-keys", "-t", "t", "F10"});
    Tmux({"send-keys", "-t", "t", "F3"});
    ASSERT_TRUE(scratch_.WaitFile("status", "\n")) << ReadHostFile(scratch_.Temp("err"));
    EXPECT_EQ(ReadHostFile(scratch_.Temp("status")), "0\n") << ReadHostFile(scratch_.Temp("err"));
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(66));
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
    ExpectTerminalRestored("a normal end");
    // tmux would take a kitty query for the pane's title and keep it.
    const std::string title = Tmux({"display-message", "-p", "-t", "t", "#{pane_title}"});
    EXPECT_EQ(title.find("Gi="), std::string::npos) << title;
}

// What the program has to say comes once the terminal is the user's again: the files it wrote,
// and a DOS prompt that came up while the picture was shown, which is kept off the picture.
TEST_F(TtyRun, TheFilesWrittenAreNamedAfterTheTerminalIsRestored)
{
    Start(320, 52, true);
    Tmux({"send-keys", "-t", "t", "F10"});
    Tmux({"send-keys", "-t", "t", "F3"});
    ASSERT_TRUE(scratch_.WaitFile("status", "\n"));
    EXPECT_EQ(ReadHostFile(scratch_.Temp("status")), "0\n");
    ExpectTerminalRestored("after a save");
    std::string pane = Pane();
    std::string lines = "envtune: wrote " + scratch_.Drive("_DAT/note.env") + "\nenvtune: wrote " +
                        scratch_.Drive("envtune.cfg") + "\n";
    EXPECT_NE(pane.find(lines), std::string::npos) << "on the normal screen:\n" << pane;
    EXPECT_EQ(pane.find("\xe2\xa0"), std::string::npos) << "the picture is gone with the alternate screen";
}

TEST_F(TtyRun, ADosPromptIsKeptOffThePictureAndWrittenAfterIt)
{
    struct Case {
        const char* text;
        int sig;   // 0: the Sorry box is answered and the program ends by itself
    };
    const Case cases[] = {{"a normal end", 0}, {"an end by SIGTERM", SIGTERM}};
    for (const Case& c : cases) {
        Start(320, 52, true);
        // C:'s folder goes away under the running program: the save meets a drive that is not ready.
        std::string away = scratch_.Temp("c.away");
        fs::rename(scratch_.Drive(), away);
        Tmux({"send-keys", "-t", "t", "F10"});
        Tmux({"send-keys", "-t", "t", "F3"});
        Framebuffer seen;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        bool sorry = false;
        std::string pane;
        while (!sorry && std::chrono::steady_clock::now() < deadline) {
            pane = Pane();
            sorry = ScreenFromPane(pane, &seen) && SorryBoxSays(seen, "Could not create C:\\_DAT\\NOTE.ENV");
            if (!sorry)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(sorry) << c.text << ": the Sorry box, whole, in a picture nothing was written over:\n" << pane;
        EXPECT_EQ(pane.find("Not ready"), std::string::npos) << c.text << "\n" << pane;
        EXPECT_EQ(pane.find("Abort"), std::string::npos) << c.text << "\n" << pane;
        fs::rename(away, scratch_.Drive());
        if (c.sig)
            ASSERT_EQ(kill(ProgramPid(), c.sig), 0) << c.text;
        else
            Tmux({"send-keys", "-t", "t", "Enter"});
        ASSERT_TRUE(scratch_.WaitFile("status", "\n")) << c.text;
        // A save that could not be made ends the run with status 5.
        EXPECT_EQ(ReadHostFile(scratch_.Temp("status")), std::to_string(c.sig ? 128 + c.sig : 5) + "\n") << c.text;
        ExpectTerminalRestored(c.text);
        pane = Pane();
        EXPECT_NE(pane.find("Not ready writing drive C\nAbort, Retry, Fail?\n"), std::string::npos)
            << c.text << ": the prompt on the normal screen:\n" << pane;
        EXPECT_EQ(pane.find("wrote"), std::string::npos) << c.text << ": nothing was saved:\n" << pane;
        Tmux({"kill-server"});
        for (const char* f : {"ready", "status", "stty.before", "stty.after"})
            fs::remove(scratch_.Temp(f));
    }
}

TEST_F(TtyRun, SmallTerminalShowsTheSizeItNeedsUntilResized)
{
    Start(100, 30);
    std::string pane = Pane();
    EXPECT_NE(pane.find("320 x 50"), std::string::npos) << pane;
    EXPECT_NE(pane.find("this terminal has 100 x 30"), std::string::npos) << pane;
    EXPECT_NE(pane.find("font smaller"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("\xe2\xa0"), std::string::npos) << "no part of the picture";

    // A key typed meanwhile is not lost; the picture shows it once there is room.
    Tmux({"send-keys", "-t", "t", "7"});
    Tmux({"resize-window", "-t", "t", "-x", "330", "-y", "56"});
    int differ = 0;
    Framebuffer typed = scratch_.Shot("\"7\"");
    EXPECT_TRUE(PaneShows(typed, &differ)) << differ << " pixels differ after the resize";
    std::string lines = Pane();
    size_t first = lines.find("\xe2\xa0");
    ASSERT_NE(first, std::string::npos) << "no picture after the resize:\n" << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.begin() + static_cast<long>(first), '\n'), 3)
        << "centred: (56 - 50) / 2 rows above the picture";
    Tmux({"send-keys", "-t", "t", "Escape"});
    Tmux({"send-keys", "-t", "t", "Escape"});
    ASSERT_TRUE(scratch_.WaitFile("status", "\n"));
    EXPECT_EQ(ReadHostFile(scratch_.Temp("status")), "0\n");
    EXPECT_EQ(NoteEnvOf(scratch_), "") << "cancelled: nothing saved";
}

// Ctrl+Z in an interactive shell: the terminal is the shell's again while the program is
// stopped, and the picture comes back in full with fg.
TEST_F(TtyRun, SuspendAndResume)
{
    if (FindProgram("bash").empty())
        GTEST_SKIP() << "bash is missing: the suspend test needs a shell with job control";
    std::string dir = scratch_.Temp("");
    ASSERT_EQ(NewSession({"-x", "320", "-y", "52",
                          "env -i PATH=/usr/bin:/bin HOME=" + scratch_.Temp("home") +
                              " TERM=screen LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"}),
              0);
    server_ = std::atoi(Tmux({"display-message", "-p", "#{pid}"}).c_str());
    Tmux({"send-keys", "-t", "t",
          "cd " + scratch_.Outside() + "; stty -a >" + dir + "stty.before; ENVTUNE_FRONTEND=tty ENVTUNE_DRIVES=C=" +
              scratch_.Drive() + " ENVTUNE_READY_FD=3 " + ENVTUNE_BINARY + " 3>" + dir + "ready; stty -a >" + dir +
              "stty.after; echo x >" + dir + "status",
          "Enter"});
    ASSERT_TRUE(scratch_.WaitFile("ready", "ready\n"));
    int pid = ProgramPid();
    ASSERT_GT(pid, 0);
    auto state = [&] {
        std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
        size_t close = stat.rfind(')');
        return close == std::string::npos ? '?' : stat[close + 2];
    };
    Tmux({"send-keys", "-t", "t", "C-z"});
    ASSERT_TRUE(scratch_.WaitFile("status", "x")) << "the shell goes on once the program is stopped";
    EXPECT_EQ(state(), 'T') << "stopped, not spinning";
    ExpectTerminalRestored("while stopped");

    Tmux({"send-keys", "-t", "t", "fg", "Enter"});
    int differ = 0;
    EXPECT_TRUE(PaneShows(scratch_.Shot(""), &differ)) << differ << " pixels differ after fg";
    Tmux({"send-keys", "-t", "t", "Escape"});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (fs::exists("/proc/" + std::to_string(pid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "Esc cancels after the resume";
}

TEST_F(TtyRun, EndBySignalRestoresTheTerminal)
{
    struct Case {
        const char* text;
        int sig;
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        Start(320, 52);
        int pid = ProgramPid();
        ASSERT_GT(pid, 0) << c.text;
        ASSERT_EQ(kill(pid, c.sig), 0) << c.text;
        ASSERT_TRUE(scratch_.WaitFile("status", "\n")) << c.text;
        EXPECT_EQ(ReadHostFile(scratch_.Temp("status")), std::to_string(128 + c.sig) + "\n")
            << c.text << ": the program ends by the signal";
        ExpectTerminalRestored(c.text);
        EXPECT_EQ(NoteEnvOf(scratch_), "") << c.text;
        Tmux({"kill-server"});
        for (const char* f : {"ready", "status", "stty.before", "stty.after"})
            fs::remove(scratch_.Temp(f));
    }
}

}  // namespace

namespace {

// tmux pastes a buffer of two lines bracketed (the program asked for it): the field takes the
// first line as the palmtop's paste does, the line break presses no Enter, and the question
// still comes; outside an edit field a paste changes nothing.
TEST_F(TtyRun, BracketedPasteFillsTheFocusedFieldWithItsFirstLine)
{
    Start(320, 52);
    Tmux({"set-buffer", "-b", "two", "pasted text\nsecond line"});
    Tmux({"send-keys", "-t", "t", "BTab"});   // the focus on a button
    Tmux({"paste-buffer", "-p", "-b", "two", "-t", "t"});
    int differ = 0;
    EXPECT_TRUE(PaneShows(scratch_.Shot("S-Tab"), &differ)) << differ << " pixels differ: a paste on a button does nothing";

    Tmux({"send-keys", "-t", "t", "M-i"});
    Tmux({"paste-buffer", "-p", "-b", "two", "-t", "t"});
    EXPECT_TRUE(PaneShows(scratch_.Shot("S-Tab A-i Del \"pasted text\""), &differ))
        << differ << " pixels differ: the field holds the first line";
    Tmux({"send-keys", "-t", "t", "F10"});
    Framebuffer asked;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!(ScreenFromPane(Pane(), &asked) && FindText(asked, "Save settings ?", true)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(FindText(asked, "Save settings ?", true)) << "the question is asked: no line break answered it";
    Tmux({"send-keys", "-t", "t", "F3"});
    ASSERT_TRUE(scratch_.WaitFile("status", "\n")) << ReadHostFile(scratch_.Temp("err"));
    EXPECT_EQ(ReadHostFile(scratch_.Temp("status")), "0\n") << ReadHostFile(scratch_.Temp("err"));
    std::string want = DefaultNoteEnv();
    want.replace(86, 41, Field("pasted text", 41));
    EXPECT_EQ(NoteEnvOf(scratch_), want) << "only the first line is saved";
    ExpectTerminalRestored("after a paste");
}

// Cut and copy in a field reach the terminal's clipboard: tmux with set-clipboard on keeps
// what OSC 52 carries as a buffer.
TEST_F(TtyRun, CutAndCopyReachTheTerminalClipboard)
{
    Start(320, 52);
    Tmux({"set-option", "-g", "set-clipboard", "on"});
    Tmux({"send-keys", "-t", "t", "M-i", "C-x"});
    auto buffer = [&](const std::string& want) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string seen;
        while ((seen = Tmux({"show-buffer"})) != want && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return seen;
    };
    EXPECT_EQ(buffer("\\027(8U"), "\\027(8U") << "cut";
    Tmux({"send-keys", "-t", "t", "\xc3\xa9t\xc3\xa9", "C-IC"});
    EXPECT_EQ(buffer("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9") << "copy, in UTF-8";
    Tmux({"send-keys", "-t", "t", "Escape"});
    Tmux({"send-keys", "-t", "t", "Escape"});
    ASSERT_TRUE(scratch_.WaitFile("status", "\n"));
    EXPECT_EQ(NoteEnvOf(scratch_), "");
    ExpectTerminalRestored("after the clipboard");
}

}  // namespace
