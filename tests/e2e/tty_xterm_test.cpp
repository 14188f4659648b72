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
#include "support/x11_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// An X window dump (xwd) of a 24-bit screen as 0xRRGGBB pixels.
struct Capture {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
};

bool ReadXwd(const std::string& bytes, Capture* c, std::string* why)
{
    auto card = [&](size_t i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + i * 4);
        return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    if (bytes.size() < 100)
        return *why = "no dump", false;
    const uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7), bpp = card(11),
                   bytesPerLine = card(12), ncolors = card(19);
    const size_t data = headerSize + static_cast<size_t>(ncolors) * 12;
    if (bpp != 32 || bytes.size() < data + static_cast<size_t>(bytesPerLine) * height)
        return *why = "not a 32-bit dump of the whole screen", false;
    c->w = static_cast<int>(width);
    c->h = static_cast<int>(height);
    c->rgb.resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + data + y * bytesPerLine + x * 4);
            uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
            c->rgb[y * width + x] = v & 0xFFFFFF;
        }
    return true;
}

// Sixel colours are percentages, so a terminal's colour may be one step off the palette's.
bool Near(uint32_t v, uint32_t want)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(v >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > 4)
            return false;
    return true;
}
constexpr uint32_t kGlass = 0xA7B396, kInk = 0x232A26;

// The picture in the capture: the rectangle the glass colour spans, 640 x 200 square blocks of
// the glass or the ink colour.
bool ScreenFromCapture(const Capture& c, Framebuffer* screen, int* scale, std::string* why)
{
    int x1 = c.w, y1 = c.h, x2 = -1, y2 = -1;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (Near(c.rgb[static_cast<size_t>(y) * c.w + x], kGlass)) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    if (x2 < 0)
        return *why = "no picture on the display", false;
    const int w = x2 - x1 + 1, h = y2 - y1 + 1, s = w / 640;
    *scale = s;
    if (s < 1 || w != 640 * s || h != 200 * s)
        return *why = "the glass spans " + std::to_string(w) + " x " + std::to_string(h), false;
    std::memset(screen->MutableBits(), 0, Framebuffer::kStride * Framebuffer::kHeight);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            int ink = -1;
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx) {
                    const uint32_t v = c.rgb[static_cast<size_t>(y1 + y * s + dy) * c.w + x1 + x * s + dx];
                    const int here = Near(v, kInk) ? 1 : Near(v, kGlass) ? 0 : -2;
                    if (here == -2 || (ink >= 0 && here != ink))
                        return *why = "screen pixel (" + std::to_string(x) + "," + std::to_string(y) +
                                      ") is not one square block of glass or ink", false;
                    ink = here;
                }
            if (ink == 1)
                screen->MutableBits()[y * Framebuffer::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return true;
}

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
            Capture capture;
            Framebuffer seen;
            if (RunHelper({xwd_, "-root", "-silent"}, X(), &dump) == 0 && ReadXwd(dump, &capture, why) &&
                ScreenFromCapture(capture, &seen, scale, why)) {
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
    Capture capture;
    Framebuffer seen;
    ASSERT_EQ(RunHelper({xwd_, "-root", "-silent"}, X(), &dump), 0);
    ASSERT_TRUE(ReadXwd(dump, &capture, &why)) << why;
    EXPECT_FALSE(ScreenFromCapture(capture, &seen, &scale, &why)) << "no picture in 80 x 24 cells";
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

