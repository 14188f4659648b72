// The terminal view over a slow link, the terminal's answers coming late: the view waits for
// them as long as the link needs, within a bound, and takes those that come later still.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tty_pty.h"

namespace {

// xterm as a VT340 in 230 x 40 cells of 6 x 13 pixels: scale 2, its largest image its window.
struct Xterm {
    int cols = 230, rows = 40;
    std::string Replies() const
    {
        return "\x1b[?2;0;" + std::to_string(cols * 6) + ";" + std::to_string(rows * 13) + "S\x1b[?63;1;4c";
    }
};

class TtySlowLink : public TtyPty {};

// Answers a round trip after the questions: a link slower than the wait for them gives
// braille first, and the picture once they come; one within the bound never shows braille.
TEST_F(TtySlowLink, LateAnswersStillGiveImages)
{
    struct Case {
        const char* text;
        int delayMs;
        bool brailleFirst;
    };
    const Case cases[] = {{"a round trip of 0.8 s", 800, false}, {"of 2.5 s, past the bound", 2500, true}};
    for (const Case& c : cases) {
        Xterm xterm;
        PtyRun run(ENVTUNE_BINARY, Env(), xterm.cols, xterm.rows, xterm.cols * 6, xterm.rows * 13);
        run.answer = AnswerEachRound([&] { return xterm.Replies(); }, c.delayMs);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        ModelTerminal term(xterm.cols, xterm.rows, 6, 13);
        std::string why;
        int scale = 0;
        EXPECT_TRUE(Shows(run, term, scratch_.Shot(""), &why, &scale)) << c.text << ": " << why;
        EXPECT_EQ(scale, 2) << c.text;
        const bool braille = run.Output().find("Make the font smaller") != std::string::npos;
        EXPECT_EQ(braille, c.brailleFirst) << c.text;
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// Sixel by name, the link slowing down after the start: a smaller window and then a larger one,
// each answered later than the view waits (after the smaller one's answer, the largest image
// is the smaller window), end at the larger window's scale.
TEST_F(TtySlowLink, LateSizeAnswersStartANewLayout)
{
    Xterm xterm;
    int delayMs = 0;
    PtyRun run(ENVTUNE_BINARY, Env({{"ENVTUNE_TTY_GRAPHICS", "sixel"}}), xterm.cols, xterm.rows, xterm.cols * 6,
               xterm.rows * 13);
    run.answer = AnswerEachRound([&] { return xterm.Replies(); }, [&] { return delayMs; });
    ASSERT_TRUE(run.WaitReady(30));
    struct Step {
        const char* text;
        int cols, rows, scale;
    };
    const Step steps[] = {{"at the start", 230, 40, 2}, {"shrunk", 120, 24, 1}, {"enlarged again", 230, 40, 2}};
    for (const Step& st : steps) {
        if (st.cols != xterm.cols) {
            delayMs = 900;
            xterm.cols = st.cols;
            xterm.rows = st.rows;
            run.Resize(st.cols, st.rows, st.cols * 6, st.rows * 13);
        }
        ModelTerminal term(st.cols, st.rows, 6, 13);
        std::string why;
        int scale = 0;
        EXPECT_TRUE(run.PumpUntil([&] {
            Framebuffer seen;
            return term.Apply(run.Output(), &why) &&
                   ScreenFromPixels(term.Pixels(), term.Width(), term.Height(), &seen, &scale, &why) &&
                   scale == st.scale && PixelsDiffering(seen, scratch_.Shot("")) == 0;
        })) << st.text << ": " << why << ", scale " << scale;
        run.Pump(1200);   // the late answer lands
    }
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

}  // namespace
