// Single-threaded like the program: the key wait polls standard input and the signal pipe,
// so an idle view sleeps; the picture is drawn before each wait, only where it changed.
#include "frontend/tty/tty_frontend.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "frontend/ready_signal.h"
#include "frontend/screen_changes.h"
#include "frontend/tty/braille.h"
#include "frontend/tty/colours.h"
#include "frontend/pc_keys.h"
#include "frontend/tty/pixels.h"
#include "frontend/tty/too_small.h"
#include "frontend/tty/tty_clipboard.h"
#include "frontend/tty/tty_keys.h"
#include "frontend/tty/tty_settings.h"
#include "frontend/tty/tty_terminal.h"
#include "machine/devices/clipboard.h"
#include "machine/screen/framebuffer.h"
#include "machine/machine.h"
#include "machine/notes/host_notes.h"
#include "os/terminal.h"

namespace {

// The longest wait for the terminal's answers: the first time, before anything is drawn, and
// later the round trip the last answers took, twice and a little (a link can slow down).
// Answers that come later still count when they come.
constexpr int kAnswerBoundMs = 2000;
constexpr int kAnswerSlackMs = 100;

class TtyFrontend final : public KeySource {
public:
    TtyFrontend(Machine& machine, const TtySettings& settings, const TerminalKind& kind)
        : machine_(machine), settings_(settings), kind_(kind)
    {
        parser_.TakeMetaCharacters(kind.multiplexer);
    }
    ~TtyFrontend() override
    {
        if (machine_.Keys().Source() == this)
            machine_.Keys().SetSource(nullptr);
        if (ClipboardService* clip = machine_.Clipboard(); clip && clip->Host() == &clipboard_)
            clip->SetHost(nullptr);
        LeaveTerminal();
    }

    // Learns what the terminal can show; false with a message when the view cannot work there.
    bool Start(std::string* error);
    void WaitKey() override;
    void PollKeys() override;

private:
    void Present();
    void Ask(bool askKitty);
    void TakeLateAnswers();
    void Layout();
    std::string Clear() const;
    std::string BrailleColours() const;
    // Reads what is there; true when the terminal is still open.
    bool ReadInput();
    void Deliver();
    void SignalReady();

    Machine& machine_;
    TtySettings settings_;
    TerminalKind kind_;
    TtyKeyParser parser_;
    TtyClipboardHost clipboard_;
    TtyGraphics graphics_ = TtyGraphics::Braille;
    BrailleCanvas braille_;
    std::unique_ptr<PixelCanvas> pixels_;
    PixelLayout layout_;
    int cellW_ = 0, cellH_ = 0;
    int answerWaitMs_ = kAnswerBoundMs;
    TerminalReplies used_;   // the answers the way of drawing and the layout were made from
    std::vector<TtyEvent> read_;
    std::deque<TtyEvent> events_;
    bool pasteInFlight_ = false;
    int cols_ = 0, rows_ = 0;
    PixelShortfall shortfall_;
    bool laidOut_ = false;
    bool fits_ = false;
    ScreenChanges changes_;   // nothing shown yet, or the terminal cleared: draw all of it
    bool readySent_ = false;
};

bool TtyFrontend::Start(std::string* error)
{
    if (settings_.automatic || settings_.graphics != TtyGraphics::Braille)
        Ask(!kind_.multiplexer);
    int cols = 0, rows = 0, pxW = 0, pxH = 0;
    TerminalSize(&cols, &rows, &pxW, &pxH);
    const bool cellKnown = CellPixels(cols, rows, pxW, pxH, parser_.Replies(), &cellW_, &cellH_);
    if (!ChooseGraphics(settings_, parser_.Replies(), cellKnown, &graphics_, error))
        return false;
    if (graphics_ == TtyGraphics::Braille && settings_.automatic && kind_.linuxConsole) {
        *error = "the Linux console cannot show the palmtop's screen (no braille font, too few columns): "
                 "run envtune on a desktop for its window, or in a terminal emulator, also over SSH from one";
        return false;
    }
    if (graphics_ != TtyGraphics::Braille)
        pixels_ = std::make_unique<PixelCanvas>(graphics_, settings_.palette);
    if (ClipboardService* clip = machine_.Clipboard())
        clip->SetHost(&clipboard_);
    used_ = parser_.Replies();
    return true;
}

void TtyFrontend::Ask(bool askKitty)
{
    const int took = AskTerminal(&parser_, &read_, answerWaitMs_, askKitty);
    if (took >= 0)
        answerWaitMs_ = std::min(kAnswerBoundMs, 2 * took + kAnswerSlackMs);
}

// Answers that came after the wait for them: where automatic, images once the terminal says it
// takes them, and a new layout for a new size.
void TtyFrontend::TakeLateAnswers()
{
    TerminalReplies now = parser_.Replies();
    now.attributes = used_.attributes;
    if (now == used_)
        return;
    used_ = parser_.Replies();
    if (settings_.automatic && !pixels_) {
        int cols = 0, rows = 0, pxW = 0, pxH = 0;
        TerminalSize(&cols, &rows, &pxW, &pxH);
        const bool cellKnown = CellPixels(cols, rows, pxW, pxH, used_, &cellW_, &cellH_);
        std::string unused;
        ChooseGraphics(settings_, used_, cellKnown, &graphics_, &unused);
        if (graphics_ != TtyGraphics::Braille)
            pixels_ = std::make_unique<PixelCanvas>(graphics_, settings_.palette);
    }
    laidOut_ = false;
}

void TtyFrontend::Layout()
{
    int pxW = 0, pxH = 0;
    if (!TerminalSize(&cols_, &rows_, &pxW, &pxH)) {
        cols_ = 80;
        rows_ = 24;
    }
    if (graphics_ == TtyGraphics::Braille) {
        fits_ = cols_ >= kBrailleCols && rows_ >= kBrailleRows;
    } else {
        // The kernel's pixel size, else the answers asked for again with the new size: both
        // follow a change of font.
        int cellW = cellW_, cellH = cellH_;
        CellPixels(cols_, rows_, pxW, pxH, parser_.Replies(), &cellW, &cellH);
        const TerminalReplies& r = parser_.Replies();
        const bool sixel = graphics_ == TtyGraphics::Sixel;
        // A kitty band is a cell row high, so only its width can reach kitty's limit.
        const int maxW = sixel ? r.sixelMaxW : kKittyLargestImage, maxH = sixel ? r.sixelMaxH : 0;
        layout_ = FitPixels(cols_, rows_, cellW, cellH, maxW, maxH);
        fits_ = layout_.scale > 0;
        shortfall_ = ShortfallOf(cols_, rows_, cellW, cellH, maxW, maxH);
    }
    laidOut_ = true;
    changes_.Forget();
}

// Around an image the cells take the surround's colour, as the window's margin does.
std::string TtyFrontend::Clear() const
{
    std::string out = "\x1b[0m";
    // A terminal that shows images takes 24-bit colours.
    const TtyColours colours = graphics_ == TtyGraphics::Braille ? kind_.colours : TtyColours::Direct;
    if (fits_)
        AppendSgrColour(&out, true, settings_.palette.surround, colours);
    return out + "\x1b[2J";
}

// The braille cells in the palette's ink on its glass, as far as the terminal takes colours.
std::string TtyFrontend::BrailleColours() const
{
    std::string out;
    AppendSgrColour(&out, false, settings_.palette.on, kind_.colours);
    AppendSgrColour(&out, true, settings_.palette.off, kind_.colours);
    return out;
}

void TtyFrontend::Present()
{
    TakeLateAnswers();
    if (TakeTerminalEvents().resized || !laidOut_) {
        // xterm and foot answer with the largest image the window takes now, and a new font
        // may have new cells: ask again whenever the size changes.
        if (laidOut_ && pixels_)
            Ask(false);
        used_ = parser_.Replies();
        Layout();
    }
    const Framebuffer& screen = machine_.Screen();
    if (changes_.EverShown() && (!fits_ || !changes_.Pending(screen)))
        return;
    std::string out;
    if (!changes_.EverShown()) {
        out += Clear();
        braille_.Invalidate();
        if (pixels_)
            pixels_->Invalidate();
    }
    if (!fits_ && pixels_) {
        AppendTooSmallForImages(&out, cols_, rows_, shortfall_);
    } else if (!fits_) {
        AppendTooSmall(&out, cols_, rows_);
    } else if (pixels_) {
        pixels_->Update(screen.Bits(), layout_, &out);
    } else {
        std::string cells;
        braille_.Update(screen.Bits(), (cols_ - kBrailleCols) / 2, (rows_ - kBrailleRows) / 2, &cells);
        if (!cells.empty()) {
            out += BrailleColours();
            out += cells;
        }
    }
    WriteTerminal(out);
    changes_.Shown(screen);
}

bool TtyFrontend::ReadInput()
{
    char buf[4096];
    long n = ReadTerminalInput(buf, sizeof buf);
    if (n < 0)
        return true;   // nothing this time; the terminal is still there
    if (n == 0)
        return false;
    parser_.Feed(std::string_view(buf, static_cast<size_t>(n)), &read_);
    return true;
}

// A paste reaches the field through the palmtop's own paste key, with the text offered to
// the clipboard until the program next waits: by then the key has been handled, by a field
// that took the text or by a dialog that ignores the key. Later events wait until then.
void TtyFrontend::Deliver()
{
    events_.insert(events_.end(), read_.begin(), read_.end());
    read_.clear();
    while (!events_.empty() && !pasteInFlight_) {
        TtyEvent e = std::move(events_.front());
        events_.pop_front();
        if (e.key) {
            machine_.Keys().Push(e.key);
        } else if (machine_.Clipboard()) {
            clipboard_.Offer(e.paste);
            machine_.Keys().Push(pckeys::kPaste);
            pasteInFlight_ = true;
        }
    }
}

void TtyFrontend::WaitKey()
{
    clipboard_.Withdraw();
    pasteInFlight_ = false;
    Deliver();
    while (machine_.Keys().Empty()) {
        Present();
        if (!read_.empty()) {   // typed while the terminal was asked again
            Deliver();
            continue;
        }
        SignalReady();
        // Each byte of a sequence may come up to the escape delay after the one before.
        const TerminalReady ready = WaitTerminal(parser_.Pending() ? settings_.escapeDelayMs : -1, true);
        if (ready.failed) {
            std::exit(HostRunStatus(0));
        } else if (ready.timedOut) {
            parser_.Expire(&read_);
        } else if (ready.input) {
            // The terminal went away: nobody can answer, and nothing is saved unasked.
            if (!ReadInput())
                std::exit(HostRunStatus(0));
        }
        Deliver();
    }
}

void TtyFrontend::PollKeys()
{
    if (WaitTerminal(0, false).input && !ReadInput())
        std::exit(HostRunStatus(0));
    Deliver();
    Present();
    Deliver();
}

void TtyFrontend::SignalReady() { SignalReadyOnce(machine_.GetSettings(), &readySent_); }

}  // namespace

std::unique_ptr<KeySource> MakeTtyFrontend(Machine& machine, std::string* error)
{
    TtySettings settings;
    if (!ReadTtySettings(machine.GetSettings(), &settings, error))
        return nullptr;
    const TerminalKind kind = ReadTerminalKind(machine.GetSettings());
    if (kind.dumb) {
        // Nothing may be sent that such a terminal would show as litter.
        *error = "the terminal view cannot draw where TERM=dumb (an Emacs shell buffer, an IDE console): "
                 "run envtune in a terminal emulator (in Emacs M-x term), on a desktop for its window, "
                 "or with --frontend headless and a key script";
        return nullptr;
    }
    if (!EnterTerminal(error))
        return nullptr;
    auto frontend = std::make_unique<TtyFrontend>(machine, settings, kind);
    if (!frontend->Start(error))
        return nullptr;   // the terminal is put back as the view goes
    machine.Keys().SetSource(frontend.get());
    return frontend;
}
