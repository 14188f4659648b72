#include "frontend/web/web_frontend.h"

#include <emscripten.h>

#include <cstdlib>
#include <vector>

#include "machine/codepage/cp437.h"
#include "frontend/pc_keys.h"
#include "frontend/web/web_keys.h"
#include "machine/screen/framebuffer.h"
#include "machine/machine.h"

// The page's side (web_library.js).
extern "C" {
void envtune_present(const uint8_t* bits);
void envtune_wait_key();   // sleeps until the page has a key for the program
char* envtune_clip_get();  // malloc'd UTF-8, or null when the page has no text
void envtune_clip_set(const char* utf8);
void envtune_screen_text(const char* lines, const char* focus);   // UTF-8, lines end in '\n'
}

namespace {

WebFrontend* live = nullptr;   // the page's events reach the one front end

// Modifier bits as the page packs them.
constexpr int MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_META = 8, MOD_ALTGRAPH = 16;
// What the page does with a key: leave it to the browser, take it, or wait for the clipboard
// event of cut (+0), copy (+1) or paste (+2).
constexpr int KEY_BROWSER = 0, KEY_TAKEN = 1, KEY_CLIPBOARD = 2;

}  // namespace

WebFrontend::WebFrontend(Machine& machine) : machine_(machine)
{
    live = this;
    machine_.Screen().KeepText(true);
    machine_.Keys().SetSource(this);
    if (ClipboardService* clipboard = machine_.Clipboard())
        clipboard->SetHost(this);
}

WebFrontend::~WebFrontend()
{
    if (machine_.Keys().Source() == this)
        machine_.Keys().SetSource(nullptr);
    if (ClipboardService* clipboard = machine_.Clipboard(); clipboard && clipboard->Host() == this)
        clipboard->SetHost(nullptr);
    if (live == this)
        live = nullptr;
}

// The program runs on inside the page's key handler until it waits again, so the canvas shows
// a key's result before the browser paints its next frame.
void WebFrontend::WaitKey()
{
    Present();
    while (machine_.Keys().Empty())
        envtune_wait_key();
}

void WebFrontend::PollKeys() { Present(); }

void WebFrontend::Present()
{
    const Framebuffer& screen = machine_.Screen();
    if (!changes_.Pending(screen))
        return;
    envtune_present(screen.Bits());
    changes_.Shown(screen);
    PresentText();
}

// The page's text changes only when what a reader hears would. The screen's lines leave out
// what a box left of a string; the focus comes with what a box newly drawn over the screen
// says ("Save settings ? Yes No"), so a question is heard whole, once.
void WebFrontend::PresentText()
{
    const ScreenText& text = machine_.Screen().TextShadow();
    std::string lines;
    for (const std::string& line : text.Lines(0, false))
        lines += Cp437ToUtf8(line) + "\n";
    std::string focus = Cp437ToUtf8(text.Focus());
    const ScreenRect box = text.BoxSince(drawn_);
    if (box.x1 <= box.x2) {
        std::string said;
        for (const std::string& line : text.Lines(drawn_, false, box))
            said += (said.empty() ? "" : " ") + line;
        if (!said.empty() && said != text.Focus())
            focus = Cp437ToUtf8(said) + (focus.empty() ? "" : ". " + focus);
    }
    drawn_ = text.Drawn();
    if (lines == lines_ && focus == focus_)
        return;
    lines_ = std::move(lines);
    focus_ = std::move(focus);
    envtune_screen_text(lines_.c_str(), focus_.c_str());
}

std::optional<std::string> WebFrontend::Get()
{
    char* text = envtune_clip_get();
    if (!text)
        return std::nullopt;
    std::string bytes = Utf8ToCp437(text);
    std::free(text);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

void WebFrontend::Set(const std::string& bytes) { envtune_clip_set(Cp437ToUtf8(bytes).c_str()); }

int WebFrontend::KeyDown(const char* key, const char* code, int modifiers)
{
    WebKeyEvent event{key, code, (modifiers & MOD_SHIFT) != 0, (modifiers & MOD_CTRL) != 0,
                      (modifiers & MOD_ALT) != 0, (modifiers & MOD_META) != 0, (modifiers & MOD_ALTGRAPH) != 0};
    std::vector<uint16_t> codes;
    switch (TranslateWebKey(event, &codes)) {
    case WebKeyUse::Browser:
        return KEY_BROWSER;
    case WebKeyUse::Palmtop:
        for (uint16_t c : codes)
            machine_.Keys().Push(c);
        return KEY_TAKEN;
    case WebKeyUse::Clipboard:
        // It waits for the browser's clipboard event, which brings the page's text with it.
        return KEY_CLIPBOARD + (codes[0] == pckeys::kCut ? 0 : codes[0] == pckeys::kCopy ? 1 : 2);
    }
    return KEY_BROWSER;
}

void WebFrontend::ClipboardKey(int which)
{
    static constexpr uint16_t keys[] = {pckeys::kCut, pckeys::kCopy, pckeys::kPaste};
    if (which >= 0 && which < 3)
        machine_.Keys().Push(keys[which]);
}

extern "C" {

EMSCRIPTEN_KEEPALIVE int envtune_key(const char* key, const char* code, int modifiers)
{
    return live ? live->KeyDown(key, code, modifiers) : 0;
}

// 0 cut, 1 copy, 2 paste.
EMSCRIPTEN_KEEPALIVE void envtune_clipboard_key(int which)
{
    if (live)
        live->ClipboardKey(which);
}

}
