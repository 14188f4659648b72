// The terminal view on a pseudo-terminal whose other side is this test, playing the terminal:
// it answers the questions asked at start (or not, or late), reads back the kitty images the
// program sends and decodes them into the palmtop's screen, and types keys with the timing
// of a slow link.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "e2e/tty_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kKittyAnswers[] = "\x1b_Gi=31;OK\x1b\\\x1b[4;1200;2000t\x1b[6;20;10t\x1b[?62;22c";

// A kitty terminal of 200 x 60 cells of 10 x 20 pixels: the largest whole scale is 3 (the last
// row stays free), and what the images show is the headless screen, before and after keys.
TEST_F(TtyPty, KittyImagesShowTheScreen)
{
    PtyRun run(ENVTUNE_BINARY, Env(), 200, 60);
    run.answer = AnswerWith(kKittyAnswers);
    ASSERT_TRUE(run.WaitReady(30)) << run.Output().substr(0, 200);
    std::string why;
    int scale = 0;
    EXPECT_TRUE(KittyShows(run, scratch_.Shot(""), &why, &scale)) << why;
    EXPECT_EQ(scale, 3);
    const size_t frame = run.Output().size();

    run.Write("66\x1bt5");
    EXPECT_TRUE(KittyShows(run, scratch_.Shot("\"66\" A-t \"5\""), &why, &scale)) << why;
    const size_t keys = run.Output().size() - frame;
    std::printf("kitty, scale 3: %zu bytes for the first frame, %zu for four keys\n", frame, keys);
    EXPECT_LT(keys, frame) << "only the bands that changed are sent again";

    run.Write("\x1b[21~\x1bOR");   // F10, then F3: Yes
    EXPECT_EQ(run.Wait(30), 0);
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(66));
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
}

// The way of drawing by what the terminal answers, and by name; the byte counts are the cost
// of a full screen and of one key in each.
TEST_F(TtyPty, TheAnswersChooseTheWayOfDrawing)
{
    struct Case {
        const char* text;
        const char* graphics;
        std::string answers;
        const char* mark;   // what the picture's bytes begin with
    };
    const Case cases[] = {
        {"kitty answers OK", "auto", kKittyAnswers, "\x1b_G"},
        {"sixel in the attributes", "auto", "\x1b[?2;0;4096;4096S\x1b[6;20;10t\x1b[?63;1;4c", "\x1bP0;1;0q"},
        {"a VT220 without graphics", "auto", "\x1b[?62;1;6c", "\xe2\xa0"},
        {"braille by name asks nothing", "braille", "", "\xe2\xa0"},
        {"sixel by name", "sixel", "\x1b[6;20;10t\x1b[?62c", "\x1bP0;1;0q"},
    };
    for (const Case& c : cases) {
        PtyRun run(ENVTUNE_BINARY, Env({{"ENVTUNE_TTY_GRAPHICS", c.graphics}}), 330, 60);
        run.answer = AnswerWith(c.answers);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        run.Pump(100);
        const size_t frame = run.Output().size();
        EXPECT_NE(run.Output().find(c.mark), std::string::npos) << c.text;
        EXPECT_EQ(run.Output().find("\x1b[c") != std::string::npos, std::string(c.graphics) != "braille")
            << c.text << ": the attributes are asked unless braille is named";
        run.Write("7");
        run.PumpUntilQuiet(300);
        const size_t key = run.Output().size() - frame;
        std::printf("%s: %zu bytes for the first frame, %zu for a key\n", c.text, frame, key);
        EXPECT_GT(key, 0u) << c.text;
        EXPECT_LT(key * 4, frame) << c.text << ": a key redraws a small part";
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// A terminal that never answers gets braille after the bounded wait, and its answers arriving
// late (they now change the drawing to images) type nothing into the field.
TEST_F(TtyPty, NoAnswerMeansBrailleAndLateAnswersTypeNothing)
{
    PtyRun run(ENVTUNE_BINARY, Env(), 330, 60);
    auto start = Clock::now();
    ASSERT_TRUE(run.WaitReady(30));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(waited, 5000) << "the view does not hang on a silent terminal";
    run.Pump(100);
    EXPECT_NE(run.Output().find("\xe2\xa0"), std::string::npos) << "braille";
    run.Write(std::string(kKittyAnswers) + "\x1b[?2;0;1000;1000S");
    run.Pump(300);
    run.Write("\x1b[21~");
    run.Pump(300);
    run.Write("\x1bOR");
    EXPECT_EQ(run.Wait(30), 0);
    EXPECT_EQ(NoteEnvOf(scratch_), DefaultNoteEnv()) << "the late answers changed no field";
}

// Over a slow link the bytes of F10 come 150 ms apart: one key while each is within ESCDELAY
// of the one before; with the short default the sequence falls apart.
TEST_F(TtyPty, EscapeDelayHoldsSlowSequencesTogether)
{
    struct Case {
        const char* text;
        const char* escdelay;
        bool saved;
    };
    const Case cases[] = {{"ESCDELAY=400", "400", true}, {"the default", "", false}};
    for (const Case& c : cases) {
        Scratch scratch;
        EnvList env = Env({{"ENVTUNE_TTY_GRAPHICS", "braille"}, {"ESCDELAY", c.escdelay},
                           {"ENVTUNE_DRIVES", "C=" + scratch.Drive()}});
        PtyRun run(ENVTUNE_BINARY, env, 330, 60);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        for (char b : std::string("\x1b[21~")) {
            run.Write(std::string(1, b));
            run.Pump(150);
        }
        run.Write("\x1bOR");   // F3: Yes, when the question is there
        run.Pump(300);
        run.Write("\x1b\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
        EXPECT_EQ(NoteEnvOf(scratch) == DefaultNoteEnv(), c.saved) << c.text;
    }
}

// The Linux console has neither the braille font nor the width: one line says what to do, and
// the program stops before it starts; braille asked for by name still runs.
TEST_F(TtyPty, LinuxConsoleSaysWhatToDoInstead)
{
    {
        PtyRun run(ENVTUNE_BINARY, Env({{"TERM", "linux"}}), 240, 67);
        run.answer = AnswerWith("\x1b[?6c");
        EXPECT_EQ(run.Wait(30), 2);
        const std::string& out = run.Output();
        size_t line = out.find("envtune: ");
        ASSERT_NE(line, std::string::npos) << out;
        std::string message = out.substr(line, out.find('\n', line) - line);
        EXPECT_NE(message.find("Linux console"), std::string::npos) << message;
        EXPECT_NE(message.find("terminal emulator"), std::string::npos) << message;
        EXPECT_NE(message.find("SSH"), std::string::npos) << message;
        EXPECT_EQ(NoteEnvOf(scratch_), "");
    }
    PtyRun run(ENVTUNE_BINARY, Env({{"TERM", "linux"}, {"ENVTUNE_TTY_GRAPHICS", "braille"}}), 330, 60);
    EXPECT_TRUE(run.WaitReady(30)) << "braille by name runs on the console";
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

// metaSendsEscape (saved, then set) and bracketed paste are put back on every way out: the
// last word the terminal hears turns them back.
TEST_F(TtyPty, TerminalModesArePutBackOnEveryWayOut)
{
    struct Case {
        const char* text;
        int sig;   // 0: Esc Esc, a normal end
    };
    const Case cases[] = {{"a normal end", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        PtyRun run(ENVTUNE_BINARY, Env(), 330, 60);
        run.answer = AnswerWith("\x1b[?62c");
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        if (c.sig)
            kill(run.Pid(), c.sig);
        else
            run.Write("\x1b\x1b");
        run.Wait(30);
        run.Pump(100);
        const std::string& out = run.Output();
        for (auto [on, off] : {std::pair<const char*, const char*>{"\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"},
                               {"\x1b[?2004h", "\x1b[?2004l"}}) {
            size_t set = out.rfind(on), reset = out.rfind(off);
            ASSERT_NE(set, std::string::npos) << c.text << ": turned on at start";
            EXPECT_TRUE(reset != std::string::npos && reset > set) << c.text << ": put back at the end";
        }
    }
}

TEST_F(TtyPty, UnusableSettingsStopBeforeTheStart)
{
    struct Case {
        const char* text;
        EnvList env;
        const char* names;
    };
    const Case cases[] = {
        {"an unknown way of drawing", {{"ENVTUNE_TTY_GRAPHICS", "ascii"}}, "ENVTUNE_TTY_GRAPHICS"},
        {"an unknown palette", {{"ENVTUNE_PALETTE", "amber"}}, "ENVTUNE_PALETTE"},
        {"kitty by name without a cell size", {{"ENVTUNE_TTY_GRAPHICS", "kitty"}}, "pixels"},
    };
    for (const Case& c : cases) {
        PtyRun run(ENVTUNE_BINARY, Env(c.env), 330, 60);
        run.answer = AnswerWith("\x1b[?62c");
        EXPECT_EQ(run.Wait(30), 2) << c.text;
        EXPECT_NE(run.Output().find(c.names), std::string::npos) << c.text << ": " << run.Output();
    }
}

// A sixel terminal as xterm and foot are: its largest image is its text area as it is when
// asked. Every round of questions (each ends with the device attributes) is answered.
struct SixelTerminal {
    int areaW = 0, areaH = 0;
    std::function<void(PtyRun&)> Answer(int delayMs = 0)
    {
        return AnswerEachRound([this] { return Replies(); }, delayMs);
    }
    std::string Replies() const
    {
        return "\x1b[?2;0;" + std::to_string(areaW) + ";" + std::to_string(areaH) + "S\x1b[?63;1;4c";
    }
};

// The raster width of the last sixel image sent since `from`; 0 when none came.
int LastSixelWidth(const std::string& out, size_t from)
{
    size_t at = out.rfind("\x1bP0;1;0q\"1;1;");
    if (at == std::string::npos || at < from)
        return 0;
    return std::atoi(out.c_str() + at + 13);
}

// xterm as a VT340 opens at 80 x 24 cells of 6 x 13 pixels, too small for the picture; the
// message names pixels, and the size it names is one that works. Enlarged, the program asks
// the terminal again and draws; enlarged further, it takes the larger scale.
TEST_F(TtyPty, ASixelTerminalTooSmallAtStartIsMendedByEnlarging)
{
    SixelTerminal term{480, 312};
    PtyRun run(ENVTUNE_BINARY, Env(), 80, 24, 484, 316);
    run.answer = term.Answer();
    ASSERT_TRUE(run.WaitReady(30)) << run.Output().substr(0, 200);
    run.Pump(100);
    EXPECT_NE(run.Output().find("needs 642 x 221 pixels"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("this window has 480 x 312"), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find("characters"), std::string::npos) << "pixels, not characters";
    EXPECT_EQ(LastSixelWidth(run.Output(), 0), 0) << "no picture yet";
    run.Write("7");   // typed meanwhile, not lost

    struct Step {
        const char* text;
        int cols, rows;
        int width;   // of the whole picture's image: 640 x scale and the padding to the cell's edge
    };
    const Step steps[] = {{"exactly the size named", 107, 17, 641}, {"a window grown to 230 x 45", 230, 45, 1282}};
    for (const Step& st : steps) {
        const size_t from = run.Output().size(), rounds = RoundsAsked(run.Output());
        term.areaW = st.cols * 6;
        term.areaH = st.rows * 13;
        run.Resize(st.cols, st.rows, term.areaW + 4, term.areaH + 4);
        auto end = Clock::now() + std::chrono::seconds(15);
        while (LastSixelWidth(run.Output(), from) == 0 && Clock::now() < end)
            run.Pump(50);
        EXPECT_GT(RoundsAsked(run.Output()), rounds) << st.text << ": asked again";
        EXPECT_EQ(LastSixelWidth(run.Output(), from), st.width) << st.text;
        EXPECT_EQ(run.Output().find("needs", from), std::string::npos) << st.text;
    }
    run.Write("\x1b[21~");
    run.Pump(300);
    run.Write("\x1bOR");
    EXPECT_EQ(run.Wait(30), 0);
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(7));
    EXPECT_EQ(NoteEnvOf(scratch_), want) << "the key typed while too small";
}

// A kitty terminal that tells its cell size only when asked (not the kernel): after the font
// is made smaller, twice the cells in the same pixels, the answers asked again keep scale 3.
TEST_F(TtyPty, ANewFontsCellsAreAskedAgain)
{
    std::string answers = kKittyAnswers;
    PtyRun run(ENVTUNE_BINARY, Env(), 200, 60);
    run.answer = AnswerEachRound([&] { return answers; });
    ASSERT_TRUE(run.WaitReady(30));
    run.Pump(100);
    const size_t from = run.Output().size();
    answers = "\x1b[4;1200;2000t\x1b[6;10;5t\x1b[?62;22c";
    run.Resize(400, 120);
    auto width = [&] {
        size_t at = run.Output().rfind(",s=");
        return at == std::string::npos || at < from ? 0 : std::atoi(run.Output().c_str() + at + 3);
    };
    auto end = Clock::now() + std::chrono::seconds(15);
    while (width() == 0 && Clock::now() < end)
        run.Pump(50);
    EXPECT_EQ(width(), 1920) << "640 x 3";
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

// A window that holds the picture while the terminal's largest image does not (xterm with a
// small maxGraphicSize): the message names that limit.
TEST_F(TtyPty, ASmallImageLimitIsNamed)
{
    PtyRun run(ENVTUNE_BINARY, Env(), 200, 40, 1204, 524);
    run.answer = AnswerWith("\x1b[?2;0;600;400S\x1b[?63;4c");
    ASSERT_TRUE(run.WaitReady(30));
    run.Pump(100);
    EXPECT_NE(run.Output().find("images of 644 x 204 pixels"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("takes 600 x 400 at most"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("maxGraphicSize"), std::string::npos) << run.Output();
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

// tmux and GNU screen take the kitty query for a title of their own and keep it: through a
// multiplexer it is not sent, and the other questions still are.
TEST_F(TtyPty, NoKittyQueryThroughAMultiplexer)
{
    struct Case {
        const char* text;
        EnvList env;
        bool kittyAsked;
    };
    const Case cases[] = {
        {"a terminal of its own", {}, true},
        {"TMUX", {{"TMUX", "/tmp/tmux-1000/default,4242,0"}}, false},
        {"STY", {{"STY", "4242.pts-1.host"}}, false},
        {"TERM of screen", {{"TERM", "screen.xterm-256color"}}, false},
        {"TERM of tmux", {{"TERM", "tmux-256color"}}, false},
    };
    for (const Case& c : cases) {
        PtyRun run(ENVTUNE_BINARY, Env(c.env), 330, 60);
        run.answer = AnswerWith("\x1b[?62;22c");
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        EXPECT_EQ(run.Output().find("\x1b_G") != std::string::npos, c.kittyAsked) << c.text;
        EXPECT_NE(run.Output().find("\x1b[?2;1;0S"), std::string::npos) << c.text;
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// Through a multiplexer xterm's 8-bit meta keys come as characters: Alt+Shift+T as U+00D4,
// which the palmtop cannot show, is Alt+T, and the 5 goes to the top margin.
TEST_F(TtyPty, MetaCharactersThroughAMultiplexerAreAlt)
{
    PtyRun run(ENVTUNE_BINARY, Env({{"TERM", "screen"}, {"ENVTUNE_TTY_GRAPHICS", "braille"}}), 330, 60);
    ASSERT_TRUE(run.WaitReady(30));
    run.Write("\xc3\x94"
              "5");
    run.Pump(300);
    run.Write("\x1b[21~");
    run.Pump(300);
    run.Write("\x1bOR");
    EXPECT_EQ(run.Wait(30), 0);
    std::string want = DefaultNoteEnv();
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
}

// What a terminal without an alternate screen keeps (GNU screen by default): the bytes applied
// to a grid of cells, with cursor moves, clears and text; everything else is ignored.
struct PlainScreen {
    int cols, rows, cx = 0, cy = 0;
    std::vector<std::string> cells;
    PlainScreen(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c * r), " ") {}

    void Apply(const std::string& b)
    {
        for (size_t i = 0; i < b.size();) {
            const auto c = static_cast<uint8_t>(b[i]);
            if (c == 0x1b && i + 1 < b.size() && (b[i + 1] == '_' || b[i + 1] == 'P' || b[i + 1] == ']')) {
                size_t st = b.find("\x1b\\", i + 2), bel = b[i + 1] == ']' ? b.find('\x07', i + 2) : std::string::npos;
                i = std::min(st == std::string::npos ? b.size() : st + 2, bel == std::string::npos ? b.size() : bel + 1);
            } else if (c == 0x1b && i + 1 < b.size() && b[i + 1] == '[') {
                size_t f = i + 2;
                while (f < b.size() && !(b[f] >= 0x40 && b[f] <= 0x7e))
                    ++f;
                const std::string params = b.substr(i + 2, f - i - 2);
                if (f < b.size() && b[f] == 'H') {
                    int r = 1, col = 1;
                    std::sscanf(params.c_str(), "%d;%d", &r, &col);
                    cy = std::clamp(r - 1, 0, rows - 1);
                    cx = std::clamp(col - 1, 0, cols - 1);
                } else if (f < b.size() && b[f] == 'J' && params == "2") {
                    cells.assign(cells.size(), " ");
                }
                i = f + 1;
            } else if (c == 0x1b) {
                i += 2;
            } else if (c == '\r') {
                cx = 0, ++i;
            } else if (c == '\n') {
                cy = std::min(cy + 1, rows - 1), ++i;
            } else if (c < 0x20) {
                ++i;
            } else {
                const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                if (cx < cols)
                    cells[static_cast<size_t>(cy * cols + cx)] = b.substr(i, n);
                cx = std::min(cx + 1, cols);
                i += n;
            }
        }
    }
    std::string Row(int r) const
    {
        std::string s;
        for (int c = 0; c < cols; ++c)
            s += cells[static_cast<size_t>(r * cols + c)];
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

// The program clears its picture before it leaves, so a terminal that ignores the alternate
// screen is left blank, with the lines about the files written from its top-left corner.
TEST_F(TtyPty, ThePictureIsClearedBeforeTheProgramLeaves)
{
    struct Case {
        const char* text;
        EnvList env;
    };
    const Case cases[] = {{"braille", {{"ENVTUNE_TTY_GRAPHICS", "braille"}, {"COLORTERM", "truecolor"}}},
                          {"kitty", {}}};
    for (const Case& c : cases) {
        Scratch scratch;
        EnvList env = Env(c.env);
        for (auto& [k, v] : env)
            if (k == "ENVTUNE_DRIVES")
                v = "C=" + scratch.Drive();
        PtyRun run(ENVTUNE_BINARY, env, 330, 60, 3300, 1200);
        run.answer = AnswerWith(kKittyAnswers);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        run.Pump(200);
        run.Write("\x1b[21~");
        run.Pump(300);
        run.Write("\x1bOR");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
        run.Pump(100);
        PlainScreen screen(330, 60);
        screen.Apply(run.Output());
        EXPECT_EQ(screen.Row(0), "envtune: wrote " + scratch.Drive("_DAT/note.env")) << c.text;
        EXPECT_EQ(screen.Row(1), "envtune: wrote " + scratch.Drive("envtune.cfg")) << c.text;
        for (int r = 2; r < 60; ++r)
            EXPECT_EQ(screen.Row(r), "") << c.text << ": row " << r;
    }
}

// Braille in the palette's ink on its glass where the terminal says it takes colours, the
// nearest of 256 where TERM says only those, the terminal's own elsewhere; a key still
// redraws only what changed.
TEST_F(TtyPty, BrailleInThePalettesColours)
{
    struct Case {
        const char* text;
        EnvList env;
        const char* colours;   // what comes before the cells; empty: no colour at all
    };
    const Case cases[] = {
        {"truecolor, lcd", {{"COLORTERM", "truecolor"}}, "\x1b[38;2;35;42;38m\x1b[48;2;167;179;150m"},
        {"24bit, plain", {{"COLORTERM", "24bit"}, {"ENVTUNE_PALETTE", "plain"}}, "\x1b[38;2;0;0;0m\x1b[48;2;255;255;255m"},
        {"256 colours, lcd", {{"TERM", "xterm-256color"}}, "\x1b[38;5;235m\x1b[48;5;144m"},
        {"nothing known", {{"TERM", "xterm"}}, ""},
    };
    for (const Case& c : cases) {
        EnvList env = c.env;
        env.emplace_back("ENVTUNE_TTY_GRAPHICS", "braille");
        PtyRun run(ENVTUNE_BINARY, Env(env), 330, 60);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        run.Pump(100);
        const std::string& out = run.Output();
        if (*c.colours) {
            EXPECT_NE(out.find(std::string(c.colours) + "\x1b["), std::string::npos) << c.text;
        } else {
            for (const char* sgr : {"\x1b[38;2;", "\x1b[38;5;", "\x1b[48;2;", "\x1b[48;5;"})
                EXPECT_EQ(out.find(sgr), std::string::npos) << c.text;
        }
        const size_t frame = out.size();
        run.Write("7");
        run.PumpUntilQuiet(300);
        const size_t key = run.Output().size() - frame;
        EXPECT_GT(key, 0u) << c.text;
        EXPECT_LT(key * 20, frame) << c.text << ": a key redraws a small part";
        if (*c.colours) {
            EXPECT_EQ(run.Output().find(c.colours, frame), frame) << c.text << ": the colours come first";
        }
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// TERM=dumb (an Emacs shell buffer, an IDE console) shows escape sequences as litter: not one is
// sent, one line says what to use instead, and the program stops with status 2.
TEST_F(TtyPty, ADumbTerminalGetsOneLineAndNoEscape)
{
    for (const char* graphics : {"auto", "braille", "sixel"}) {
        PtyRun run(ENVTUNE_BINARY, Env({{"TERM", "dumb"}, {"ENVTUNE_TTY_GRAPHICS", graphics}}), 80, 24);
        EXPECT_EQ(run.Wait(30), 2) << graphics;
        run.Pump(100);
        const std::string& out = run.Output();
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << graphics << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << graphics << ": " << out;
        EXPECT_EQ(out.rfind("envtune: ", 0), 0u) << graphics << ": " << out;
        EXPECT_NE(out.find("TERM=dumb"), std::string::npos) << graphics << ": " << out;
        EXPECT_NE(out.find("terminal emulator"), std::string::npos) << graphics << ": " << out;
        EXPECT_EQ(NoteEnvOf(scratch_), "") << graphics;
    }
}

}  // namespace

