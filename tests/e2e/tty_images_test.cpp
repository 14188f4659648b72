// The picture in model terminals with the habits and answers of real ones: the way of drawing
// each one's answers choose, and the screen pixel for pixel before and after keys that
// redraw parts of it.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tty_pty.h"

namespace {

constexpr char kKittyOk[] = "\x1b_Gi=31;OK\x1b\\";

struct Terminal {
    const char* text;
    const char* graphics;    // ENVTUNE_TTY_GRAPHICS
    std::string answers;     // to each round of questions
    TerminalHabits habits;
    int cols, rows, cellW, cellH;
    const char* chosen;      // what the picture's bytes begin with
    int scale;
};

const TerminalHabits kKonsole = {true, true};
const char kSixel[] = "\x1bP0;1;0q", kKitty[] = "\x1b_Ga=T";

const Terminal kTerminals[] = {
    {"kitty", "auto", std::string(kKittyOk) + "\x1b[6;20;10t\x1b[?62;c", {}, 200, 60, 10, 20, kKitty, 3},
    // A window across screens wide enough for scale 17, past the widest image kitty takes.
    {"kitty across screens", "auto", std::string(kKittyOk) + "\x1b[6;20;10t\x1b[?62;c", {}, 1100, 200, 10, 20, kKitty, 15},
    // konsole answers the kitty query and lists sixel; its cells are 17 pixels high.
    {"konsole at scale 1", "auto", std::string(kKittyOk) + "\x1b[6;17;8t\x1b[?62;4c", kKonsole, 100, 16, 8, 17, kKitty, 1},
    {"konsole at scale 2", "auto", std::string(kKittyOk) + "\x1b[6;17;8t\x1b[?62;4c", kKonsole, 170, 27, 8, 17, kKitty, 2},
    {"konsole with sixel at scale 1", "sixel", std::string(kKittyOk) + "\x1b[6;17;8t\x1b[?62;4c", kKonsole, 100, 16, 8, 17,
     kSixel, 1},
    {"konsole with sixel at scale 2", "sixel", std::string(kKittyOk) + "\x1b[6;17;8t\x1b[?62;4c", kKonsole, 170, 27, 8, 17,
     kSixel, 2},
    {"xterm as a VT340", "auto", "\x1b[?2;0;1380;520S\x1b[?63;1;2;4;6;9;15;16;22;28c", {}, 230, 40, 6, 13, kSixel, 2},
    {"foot", "auto", "\x1b[?2;0;1800;1000S\x1b[6;25;12t\x1b[?62;4;22c", {}, 150, 40, 12, 25, kSixel, 2},
    {"mlterm", "auto", "\x1b[6;16;7t\x1b[?63;1;2;3;4;7;29c", {}, 120, 30, 7, 16, kSixel, 1},
};

class TtyImages : public TtyPty {};

TEST_F(TtyImages, EachTerminalShowsTheScreenExactly)
{
    for (const Terminal& t : kTerminals) {
        Scratch scratch;
        EnvList env = Env({{"ENVTUNE_TTY_GRAPHICS", t.graphics}, {"ENVTUNE_DRIVES", "C=" + scratch.Drive()}});
        PtyRun run(ENVTUNE_BINARY, env, t.cols, t.rows, t.cols * t.cellW, t.rows * t.cellH);
        const std::string answers = t.answers;
        run.answer = AnswerEachRound([answers] { return answers; });
        ASSERT_TRUE(run.WaitReady(30)) << t.text;
        ModelTerminal term(t.cols, t.rows, t.cellW, t.cellH, t.habits);
        std::string why;
        int scale = 0;
        EXPECT_TRUE(Shows(run, term, scratch.Shot(""), &why, &scale)) << t.text << ": " << why;
        EXPECT_EQ(scale, t.scale) << t.text;
        EXPECT_NE(run.Output().find(t.chosen), std::string::npos) << t.text << ": the way of drawing";

        // Keys that redraw a field, the focus and the labels, each its own update.
        const char* steps[][2] = {{"66", "\"66\""}, {"\x1bt", " A-t"}, {"5", " \"5\""}, {"\t", " Tab"},
                                  {"\t", " Tab"}, {"\t", " Tab"}};
        std::string script;
        for (const auto& [keys, words] : steps) {
            run.Write(keys);
            script += words;
            EXPECT_TRUE(Shows(run, term, scratch.Shot(script), &why, &scale, 5)) << t.text << " after" << script << ": " << why;
        }
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << t.text;
    }
}

}  // namespace
