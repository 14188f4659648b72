// The terminal view in a real xterm under Xvfb, started as a VT340 so that it draws sixel
// images: the capture of the X display holds the palmtop's screen pixel for pixel, at the
// whole scale that fits, as the headless screenshot after the same keys; the keys come as X
// key events, so Alt+letter also shows that xterm was told to send ESC for Alt.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "support/temp_drive.h"
#include "support/terminal_model.h"
#include "support/x11_process.h"
#include "support/xwd.h"

namespace {

using Clock = std::chrono::steady_clock;

class TtyXterm : public ::testing::Test {
protected:
    void SetUp() override
    {
        xterm_ = FindProgram("xterm");
        xwd_ = FindProgram("xwd");
        xdotool_ = FindProgram("xdotool");
        if (FindProgram("Xvfb").empty() || xterm_.empty() || xwd_.empty() || xdotool_.empty())
            GTEST_SKIP() << "Xvfb, xterm, xwd or xdotool is missing (packages xvfb, xterm, x11-apps, xdotool)";
        server_ = std::make_unique<XServer>("1600x1000x24");
        ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    }

    EnvVars X() const { return {{"DISPLAY", server_->Display()}, {"PATH", "/usr/bin:/bin"}}; }

    // The shell line an xterm runs: the program in the terminal view on the scratch drive,
    // saying when it is ready, its standard error and its status kept in dir.
    static std::string ProgramLine(Scratch& scratch, const std::string& dir, const char* after = "")
    {
        return "env ENVTUNE_FRONTEND=tty ENVTUNE_DRIVES=C=" + scratch.Drive() + " ENVTUNE_READY_FD=3 " +
               ENVTUNE_BINARY + " 3>" + dir + "ready 2>" + dir + "err; echo $? >" + dir + "status" + after;
    }

    EnvVars XtermEnv(const std::string& dir) const
    {
        EnvVars env = X();
        env.emplace_back("HOME", dir);
        env.emplace_back("LC_ALL", "C.UTF-8");
        return env;
    }

    // The xterm's window, focused for xdotool's keys; empty where none is found.
    std::string FocusXterm()
    {
        std::string id;
        if (RunHelper({xdotool_, "search", "--sync", "--class", "xterm"}, X(), &id) != 0)
            return "";
        id = id.substr(0, id.find('\n'));
        EXPECT_EQ(RunHelper({xdotool_, "windowfocus", "--sync", id}, X()), 0);
        return id;
    }

    // Until the display shows the screen (at wantScale, unless 0: a resize may leave the old
    // picture until the new one is drawn).
    bool Shows(const Framebuffer& expected, int* scale, std::string* why, int wantScale = 0)
    {
        auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            std::string dump;
            Framebuffer seen;
            if (RunHelper({xwd_, "-root", "-silent"}, X(), &dump) == 0 && DumpShows(dump, &seen, scale, why)) {
                int n = PixelsDiffering(seen, expected);
                if (n == 0 && (wantScale == 0 || *scale == wantScale))
                    return true;
                *why = n ? std::to_string(n) + " pixels differ" : "scale " + std::to_string(*scale);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }



    Scratch scratch_;
    std::string xterm_, xwd_, xdotool_;
    std::unique_ptr<XServer> server_;
};

TEST_F(TtyXterm, SixelPictureIsTheScreenPixelForPixel)
{
    // 230 x 40 cells of xterm's 6 x 13 font: 1380 x 520 pixels, so scale 2 fits with the last
    // row free; the largest sixel image is raised from xterm's 1000 x 1000 so that it may.
    const std::string dir = scratch_.Temp("");
    const std::string program = ProgramLine(scratch_, dir);
    const EnvVars env = XtermEnv(dir);
    Background xterm({xterm_, "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 1400x1000", "-geometry", "230x40+0+0",
                      "-e", "/bin/sh", "-c", program},
                     env, scratch_.Outside());
    ASSERT_TRUE(scratch_.WaitFile("ready", "\n")) << ReadHostFile(dir + "err");
    const std::string id = FocusXterm();
    ASSERT_FALSE(id.empty()) << "no xterm window";

    std::string why;
    int scale = 0;
    EXPECT_TRUE(Shows(scratch_.Shot(""), &scale, &why)) << why;
    EXPECT_EQ(scale, 2);

    // Only the rows that changed are drawn again, and the picture stays whole.
    EXPECT_EQ(RunHelper({xdotool_, "key", "--delay", "60", "6", "6", "alt+t", "5"}, X()), 0);
    EXPECT_TRUE(Shows(scratch_.Shot("\"66\" A-t \"5\""), &scale, &why)) << why;

    // Many images over one another: xterm keeps a bounded number of them, and the picture must
    // stay whole however many keys redraw parts of it.
    std::vector<std::string> tabs = {xdotool_, "key", "--delay", "60"};
    std::string script;
    for (int i = 0; i < 24; ++i) {
        tabs.push_back("Tab");
        script += " Tab";
    }
    EXPECT_EQ(RunHelper(tabs, X()), 0);
    EXPECT_TRUE(Shows(scratch_.Shot("\"66\" A-t \"5\"" + script), &scale, &why)) << why;

    EXPECT_EQ(RunHelper({xdotool_, "key", "--delay", "200", "F10", "F3"}, X()), 0);
    ASSERT_TRUE(scratch_.WaitFile("status", "\n")) << ReadHostFile(dir + "err");
    EXPECT_EQ(ReadHostFile(dir + "status"), "0\n") << ReadHostFile(dir + "err");
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(66));
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
}

// xterm's own start, 80 x 24 cells, is too small for the picture; enlarged, the picture comes
// at scale 1 (xterm now answers with the larger window as its largest image), and enlarged
// again it takes scale 2. A key typed while it was too small is not lost.
TEST_F(TtyXterm, ATooSmallStartIsMendedByEnlarging)
{
    const std::string dir = scratch_.Temp("");
    const std::string program = ProgramLine(scratch_, dir);
    const EnvVars env = XtermEnv(dir);
    Background xterm({xterm_, "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 1400x1000", "-geometry", "+0+0", "-e",
                      "/bin/sh", "-c", program},
                     env, scratch_.Outside());
    ASSERT_TRUE(scratch_.WaitFile("ready", "\n")) << ReadHostFile(dir + "err");
    const std::string id = FocusXterm();
    ASSERT_FALSE(id.empty()) << "no xterm window";

    std::string why;
    int scale = 0;
    std::string dump;
    Framebuffer seen;
    ASSERT_EQ(RunHelper({xwd_, "-root", "-silent"}, X(), &dump), 0);
    EXPECT_FALSE(DumpShows(dump, &seen, &scale, &why)) << "no picture in 80 x 24 cells";
    EXPECT_EQ(RunHelper({xdotool_, "key", "7"}, X()), 0);

    struct Step {
        const char* text;
        const char *cols, *rows;
        int scale;
    };
    const Step steps[] = {{"enlarged to 120 x 24", "120", "24", 1}, {"enlarged to 230 x 40", "230", "40", 2}};
    for (const Step& st : steps) {
        EXPECT_EQ(RunHelper({xdotool_, "windowsize", "--usehints", "--sync", id, st.cols, st.rows}, X()), 0) << st.text;
        EXPECT_TRUE(Shows(scratch_.Shot("\"7\""), &scale, &why, st.scale)) << st.text << ": " << why;
        EXPECT_EQ(scale, st.scale) << st.text;
    }

    EXPECT_EQ(RunHelper({xdotool_, "key", "--delay", "200", "F10", "F3"}, X()), 0);
    ASSERT_TRUE(scratch_.WaitFile("status", "\n")) << ReadHostFile(dir + "err");
    EXPECT_EQ(ReadHostFile(dir + "status"), "0\n") << ReadHostFile(dir + "err");
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(7));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
}

// tmux inside a default xterm: the program's request for Alt as Esc reaches tmux, not xterm,
// which sends Alt+Shift+T as the character U+00D4; the program takes it for Alt+T, since the
// palmtop cannot show it. With the README's line for tmux, xterm sends Esc and Alt+t works.
TEST_F(TtyXterm, AltThroughTmux)
{
    const std::string tmux = FindProgram("tmux");
    if (tmux.empty())
        GTEST_SKIP() << "tmux is missing (package tmux)";
    struct Case {
        const char* text;
        const char* conf;   // tmux's configuration
        const char* alt;    // what xdotool presses
    };
    const Case cases[] = {
        {"a default tmux", "", "alt+shift+t"},
        {"tmux asking xterm for Esc", "set -as terminal-overrides ',xterm*:smkx=\\E[?1h\\E=\\E[?1036h'\n", "alt+t"},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        const std::string dir = scratch.Temp("");
        WriteBytes(dir + "tmux.conf", c.conf);
        const std::string program = ProgramLine(scratch, dir, "; exec sleep 600");
        const EnvVars env = XtermEnv(dir);
        const std::vector<std::string> tmuxArgs = {tmux, "-S", dir + "tmux.sock", "-f", dir + "tmux.conf"};
        std::vector<std::string> args = {xterm_, "-geometry", "+0+0", "-e"};
        args.insert(args.end(), tmuxArgs.begin(), tmuxArgs.end());
        args.insert(args.end(), {"new-session", program});
        {
            Background xterm(args, env, scratch.Outside());
            ASSERT_TRUE(scratch.WaitFile("ready", "\n")) << c.text;
            ASSERT_FALSE(FocusXterm().empty()) << c.text << ": no xterm window";
            EXPECT_EQ(RunHelper({xdotool_, "key", "--delay", "200", c.alt, "5", "F10", "F3"}, X()), 0);
            EXPECT_TRUE(scratch.WaitFile("status", "0\n")) << c.text << ": " << ReadHostFile(dir + "err");
        }
        std::vector<std::string> kill = tmuxArgs;
        kill.push_back("kill-server");
        RunHelper(kill, env);
        std::string want = DefaultNoteEnv();
        want.replace(82, 2, Int16(5));
        EXPECT_EQ(NoteEnvOf(scratch), want) << c.text << ": the 5 in the top margin";
    }
}

}  // namespace

