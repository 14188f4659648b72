// SDL keyboard events, pushed through SDL's own queue with the dummy video driver, against
// the BIOS codes the program expects.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/sdl/sdl_keys.h"

namespace {

// Builds SDL key and text events by hand, sends them through SDL's real queue and compares what
// SdlKeyTranslator makes of them with BIOS key codes. A printable key normally arrives as two
// events, a key press and then its text, and the pair must give one code. The table therefore
// lists events in the order SDL would deliver them. Run empties the queue, pushes one case and
// drains it through a new translator, so the cases do not affect one another.
SDL_Event Key(SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool repeat = false)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event KeyUp(SDL_Keycode sym)
{
    SDL_Event e = Key(sym);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

SDL_Event Text(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the copy stops one byte short of the array, so the text stays
    // terminated even if it is cut.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

class SdlKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // SDL picks its video driver during SDL_Init, so the variable must be set first; the dummy
        // driver needs no display.
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    // The events go through SDL's queue as the window's would, so SDL's own handling of
    // pushed keyboard events is part of what is checked.
    std::vector<uint16_t> Run(const std::vector<SDL_Event>& events)
    {
        // Events left by SDL's start-up or by an earlier case would add codes to this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // SDL_PushEvent takes a non-const pointer, hence the copy. It returns 1 when the event was
        // queued and 0 when a filter dropped it.
        for (SDL_Event e : events)
            EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // The translator lives across the whole sequence because a text event can depend on the
        // key press before it: after Alt+r the text "r" must be dropped.
        SdlKeyTranslator translator;
        std::vector<uint16_t> out;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            translator.Translate(e, &out);
        return out;
    }
};

struct Case {
    const char* text;
    std::vector<SDL_Event> events;
    std::vector<uint16_t> want;
};

TEST_F(SdlKeys, EventsGiveTheirBiosCodes)
{
    const uint16_t shift = KMOD_LSHIFT, ctrl = KMOD_LCTRL, alt = KMOD_LALT;
    // For a typed character the text decides the low byte and the key's place the high byte:
    // Shift+a with text "A" gives 1E41h, and Caps Lock gives the same. Text without a key press
    // still gets a scan code if the character has a key; é becomes 0082h, its code page 437 byte
    // with scan code 0. With Alt or Ctrl held the text is ignored and the key press alone counts,
    // so Ctrl+r gives nothing, while Ctrl+X, Ctrl+C and Ctrl+V give the cut, copy and paste codes.
    const Case cases[] = {
        {"Enter", {Key(SDLK_RETURN)}, {0x1C0D}},
        {"keypad Enter", {Key(SDLK_KP_ENTER)}, {0x1C0D}},
        {"Esc", {Key(SDLK_ESCAPE)}, {0x011B}},
        {"Tab", {Key(SDLK_TAB)}, {0x0F09}},
        {"Shift+Tab", {Key(SDLK_TAB, shift)}, {0x0F00}},
        {"Backspace", {Key(SDLK_BACKSPACE)}, {0x0E08}},
        {"arrows", {Key(SDLK_UP), Key(SDLK_DOWN), Key(SDLK_LEFT), Key(SDLK_RIGHT)}, {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"Home End PgUp PgDn", {Key(SDLK_HOME), Key(SDLK_END), Key(SDLK_PAGEUP), Key(SDLK_PAGEDOWN)},
         {0x4700, 0x4F00, 0x4900, 0x5100}},
        {"Ins Del", {Key(SDLK_INSERT), Key(SDLK_DELETE)}, {0x5200, 0x5300}},
        {"F1 F5 F9 F10", {Key(SDLK_F1), Key(SDLK_F5), Key(SDLK_F9), Key(SDLK_F10)}, {0x3B00, 0x3F00, 0x4300, 0x4400}},
        {"F11 has no palmtop key", {Key(SDLK_F11)}, {}},
        {"a as typed", {Key(SDLK_a), Text("a")}, {0x1E61}},
        {"Shift+a", {Key(SDLK_a, shift), Text("A")}, {0x1E41}},
        {"Caps Lock a", {Key(SDLK_a, KMOD_CAPS), Text("A")}, {0x1E41}},
        {"space", {Key(SDLK_SPACE), Text(" ")}, {0x3920}},
        {"digit and shifted digit", {Key(SDLK_5), Text("5"), Key(SDLK_1, shift), Text("!")}, {0x0635, 0x0221}},
        {"punctuation", {Key(SDLK_SLASH), Text("/"), Key(SDLK_SEMICOLON, shift), Text(":")}, {0x352F, 0x273A}},
        {"text without a key event (input method)", {Text("ab")}, {0x1E61, 0x3062}},
        {"8-bit letters in code page 437", {Text("é"), Text("ü"), Text("Ñ"), Text("ß")}, {0x0082, 0x0081, 0x00A5, 0x00E1}},
        {"8-bit signs in code page 437", {Text("£"), Text("½"), Text("°"), Text("±")}, {0x009C, 0x00AB, 0x00F8, 0x00F1}},
        {"characters the page lacks", {Text("€"), Text("ł"), Text("😀")}, {}},
        {"a key release types nothing", {KeyUp(SDLK_a)}, {}},
        {"Alt+r drops the text SDL also sends", {Key(SDLK_r, alt), Text("r")}, {0x1300}},
        {"Alt+Shift+R", {Key(SDLK_r, alt | shift), Text("R")}, {0x1300}},
        {"right Alt+x", {Key(SDLK_x, KMOD_RALT), Text("x")}, {0x2D00}},
        {"Alt+digits", {Key(SDLK_1, alt), Text("1"), Key(SDLK_9, alt), Key(SDLK_0, alt)}, {0x7800, 0x8000, 0x8100}},
        {"Alt+punctuation has no code", {Key(SDLK_MINUS, alt), Text("-")}, {}},
        {"typing again after Alt is let go", {Key(SDLK_r, alt), Text("r"), Key(SDLK_s), Text("s")}, {0x1300, 0x1F73}},
        {"Ctrl+letter types nothing", {Key(SDLK_r, ctrl), Text("r")}, {}},
        {"Ctrl+X Ctrl+C Ctrl+V", {Key(SDLK_x, ctrl), Text("x"), Key(SDLK_c, ctrl), Key(SDLK_v, KMOD_RCTRL), Text("v")},
         {0xD400, 0xD500, 0xD600}},
        {"Shift+Del Ctrl+Ins Shift+Ins", {Key(SDLK_DELETE, shift), Key(SDLK_INSERT, ctrl), Key(SDLK_INSERT, shift)},
         {0xD400, 0xD500, 0xD600}},
        {"Ctrl+Shift+V is not paste", {Key(SDLK_v, ctrl | shift), Text("V")}, {}},
        {"held key repeats", {Key(SDLK_a), Text("a"), Key(SDLK_a, 0, true), Text("a"), Key(SDLK_LEFT, 0, true)},
         {0x1E61, 0x1E61, 0x4B00}},
        {"keypad without Num Lock moves", {Key(SDLK_KP_8), Key(SDLK_KP_1), Key(SDLK_KP_PERIOD)}, {0x4800, 0x4F00, 0x5300}},
        {"keypad with Num Lock types", {Key(SDLK_KP_8, KMOD_NUM), Text("8")}, {0x0938}},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide the ones after it.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.events), c.want) << c.text;
}

}  // namespace
