// The terminal view in real terminals under Xvfb, konsole and kitty: with the way of drawing
// each chooses (the kitty protocol, which both answer) and in konsole with sixel by name, the
// capture of the X display holds the palmtop's screen pixel for pixel after keys that redraw
// parts of it, at scale 1 and 2.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "support/temp_drive.h"
#include "support/x11_process.h"
#include "support/xwd.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* text;
    const char* graphics;
    int width, height;   // the window's pixels
    int scale;
};

class TtyX11Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        xwd_ = FindProgram("xwd");
        xdotool_ = FindProgram("xdotool");
        if (FindProgram("Xvfb").empty() || xwd_.empty() || xdotool_.empty())
            GTEST_SKIP() << "Xvfb, xwd or xdotool is missing (packages xvfb, x11-apps, xdotool)";
        server_ = std::make_unique<XServer>("1600x1000x24");
        ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    }

    EnvVars X() const { return {{"DISPLAY", server_->Display()}, {"PATH", "/usr/bin:/bin"}}; }

    bool Shows(const Framebuffer& expected, int* scale, std::string* why)
    {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            std::string dump;
            Framebuffer seen;
            if (RunHelper({xwd_, "-root", "-silent"}, X(), &dump) == 0 && DumpShows(dump, &seen, scale, why)) {
                const int n = PixelsDiffering(seen, expected);
                if (n == 0)
                    return true;
                *why = std::to_string(n) + " pixels differ";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The program in the terminal that `window(program)` starts, whose X class is `windowClass`:
    // its picture at first and after keys, and the settings it saves.
    void Check(const Case& c, const std::string& windowClass,
               const std::function<std::vector<std::string>(const Case&, const std::string&)>& window)
    {
        Scratch scratch;
        const std::string dir = scratch.Temp("");
        const std::string program = std::string("env ENVTUNE_FRONTEND=tty ENVTUNE_TTY_GRAPHICS=") + c.graphics +
                                    " ENVTUNE_DRIVES=C=" + scratch.Drive() + " ENVTUNE_READY_FD=3 " + ENVTUNE_BINARY +
                                    " 3>" + dir + "ready 2>" + dir + "err; echo $? >" + dir + "status";
        EnvVars env = X();
        env.emplace_back("HOME", dir);
        env.emplace_back("XDG_RUNTIME_DIR", dir);
        env.emplace_back("LC_ALL", "C.UTF-8");
        env.emplace_back("QT_QPA_PLATFORM", "xcb");
        Background terminal(window(c, program), env, scratch.Outside());
        ASSERT_TRUE(scratch.WaitFile("ready", "\n")) << c.text << ": " << ReadHostFile(dir + "err");
        std::string id;
        ASSERT_EQ(RunHelper({xdotool_, "search", "--sync", "--class", windowClass}, X(), &id), 0) << c.text;
        id = id.substr(0, id.find('\n'));
        RunHelper({xdotool_, "windowfocus", "--sync", id}, X());

        std::string why;
        int scale = 0;
        EXPECT_TRUE(Shows(scratch.Shot(""), &scale, &why)) << c.text << ": " << why;
        EXPECT_EQ(scale, c.scale) << c.text;
        // A field, the focus and the labels, each redrawn in parts.
        EXPECT_EQ(RunHelper({xdotool_, "key", "--delay", "80", "6", "6", "alt+t", "5", "Tab", "Tab", "Tab"}, X()), 0);
        EXPECT_TRUE(Shows(scratch.Shot("\"66\" A-t \"5\" Tab Tab Tab"), &scale, &why)) << c.text << ": " << why;

        // Enter on OK and Enter for Yes (konsole may keep F10 for itself).
        EXPECT_EQ(RunHelper({xdotool_, "key", "--delay", "300", "shift+Tab", "shift+Tab", "shift+Tab", "Return",
                             "Return"}, X()), 0);
        ASSERT_TRUE(scratch.WaitFile("status", "0\n")) << c.text << ": " << ReadHostFile(dir + "err");
        std::string want = DefaultNoteEnv();
        want.replace(80, 2, Int16(66));
        want.replace(82, 2, Int16(5));
        EXPECT_EQ(NoteEnvOf(scratch), want) << c.text;
    }

    std::string xwd_, xdotool_;
    std::unique_ptr<XServer> server_;
};

TEST_F(TtyX11Terminal, KonsoleShowsTheScreenPixelForPixel)
{
    const std::string konsole = FindProgram("konsole");
    if (konsole.empty())
        GTEST_SKIP() << "konsole is missing (package konsole)";
    const Case cases[] = {
        {"auto at scale 1", "auto", 900, 500, 1},
        {"auto at scale 2", "auto", 1500, 900, 2},
        {"sixel at scale 1", "sixel", 900, 500, 1},
        {"sixel at scale 2", "sixel", 1500, 900, 2},
    };
    for (const Case& c : cases)
        Check(c, "konsole", [&](const Case& k, const std::string& program) {
            return std::vector<std::string>{konsole, "--nofork", "--hide-menubar", "--hide-tabbar", "-geometry",
                                            std::to_string(k.width) + "x" + std::to_string(k.height), "-e",
                                            "/bin/sh", "-c", program};
        });
}

// kitty draws with OpenGL, here Mesa's software renderer; the X display holds what it drew.
TEST_F(TtyX11Terminal, KittyShowsTheScreenPixelForPixel)
{
    const std::string kitty = FindProgram("kitty");
    if (kitty.empty())
        GTEST_SKIP() << "kitty is missing (package kitty)";
    const Case cases[] = {
        {"kitty at scale 1", "auto", 900, 500, 1},
        {"kitty at scale 2", "auto", 1500, 900, 2},
    };
    for (const Case& c : cases)
        Check(c, "kitty", [&](const Case& k, const std::string& program) {
            // No user's settings, a window of the size asked for.
            return std::vector<std::string>{kitty, "--config", "NONE", "-o", "remember_window_size=no", "-o",
                                            "initial_window_width=" + std::to_string(k.width), "-o",
                                            "initial_window_height=" + std::to_string(k.height), "/bin/sh", "-c",
                                            program};
        });
}

}  // namespace
