// The terminal view's frames to their last byte: each key's update (sixel, kitty, braille) made
// and written to a pseudo-terminal whose other side a thread reads, against writing the
// identical bytes there. A small update (Tab at scale 3: the focus moves, a 1920 x 40 band)
// and a large one (Browse opens: a 1920 x 540 band).
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/palette.h"
#include "frontend/tty/braille.h"
#include "frontend/tty/pixels.h"
#include "machine/screen/framebuffer.h"
#include "support/ratio.h"

namespace {

using bench::Compare;

constexpr int kScreenBytes = Framebuffer::kStride * Framebuffer::kHeight;
using Screen = std::vector<uint8_t>;

// A golden screen of the tests (PBM: 1 is ink, as in the framebuffer).
Screen Golden(const char* name)
{
    std::ifstream in(std::string(ENVTUNE_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kScreenBytes) {
        std::fprintf(stderr, "cannot read %s\n", name);
        std::exit(1);
    }
    return Screen(bytes.end() - kScreenBytes, bytes.end());
}

// The settings dialog, and after Tab: the focus's inverted field in other rows (screen rows
// 34 to 45, two cell rows of 20 pixels at scale 3).
Screen Dialog() { return Golden("settings_dialog.pbm"); }
Screen AfterTab()
{
    Screen s = Dialog();
    for (int y = 34; y <= 45; ++y)
        for (int x = 30; x < 50; ++x)
            s[y * Framebuffer::kStride + x] ^= 0xFF;
    return s;
}
Screen Browse() { return Golden("browse_selector.pbm"); }

// A pseudo-terminal in raw mode whose master side a thread reads and counts.
class Sink {
public:
    Sink()
    {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        reader_ = std::thread([this] {
            char buf[65536];
            for (;;) {
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0 || stop_)
                    return;
                got_ += static_cast<size_t>(n);
            }
        });
    }
    ~Sink()
    {
        stop_ = true;
        close(slave_);   // the reader's read ends
        reader_.join();
        close(master_);
    }
    // Writes the bytes and waits until the other side has read them all.
    void Send(const std::string& bytes)
    {
        const size_t want = sent_ += bytes.size();
        for (size_t at = 0; at < bytes.size();) {
            const ssize_t n = write(slave_, bytes.data() + at, bytes.size() - at);
            if (n <= 0)
                std::exit(1);
            at += static_cast<size_t>(n);
        }
        while (got_.load(std::memory_order_acquire) < want)
            std::this_thread::yield();
    }

private:
    int master_ = -1, slave_ = -1;
    size_t sent_ = 0;
    std::atomic<size_t> got_{0};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

Sink& TheSink()
{
    static Sink sink;
    return sink;
}

// 200 x 60 cells of 10 x 20 pixels: scale 3, as in kitty on a large screen.
PixelLayout Scale3() { return FitPixels(200, 60, 10, 20, 0, 0); }

// One terminal view's state for a pair of screens: each update goes from one to the other.
struct Frames {
    TtyGraphics kind;
    Screen a, b;

    // What the view writes for the updates a to b and b to a, as it writes them.
    std::string Update(bool toB, PixelCanvas* pixels, BrailleCanvas* braille) const
    {
        std::string out;
        const Screen& to = toB ? b : a;
        if (pixels)
            pixels->Update(to.data(), Scale3(), &out);
        else
            braille->Update(to.data(), 0, 0, &out);
        return out;
    }
};

void Measured(benchmark::State& state, const Frames& f)
{
    const Palette palette = PaletteFor(true);
    auto pixels = f.kind == TtyGraphics::Braille ? nullptr : std::make_unique<PixelCanvas>(f.kind, palette);
    BrailleCanvas braille;
    f.Update(false, pixels.get(), &braille);   // the first frame
    bool toB = true;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = f.Update(toB, pixels.get(), &braille);
        TheSink().Send(out);
        bytes += out.size();
        toB = !toB;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void Written(benchmark::State& state, const Frames& f)
{
    const Palette palette = PaletteFor(true);
    auto pixels = f.kind == TtyGraphics::Braille ? nullptr : std::make_unique<PixelCanvas>(f.kind, palette);
    BrailleCanvas braille;
    f.Update(false, pixels.get(), &braille);
    const std::string toB = f.Update(true, pixels.get(), &braille), toA = f.Update(false, pixels.get(), &braille);
    bool b = true;
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string& out = b ? toB : toA;
        TheSink().Send(out);
        bytes += out.size();
        b = !b;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

const bool registered = [] {
    struct Kind {
        const char* name;
        TtyGraphics kind;
    };
    const Kind kinds[] = {{"sixel", TtyGraphics::Sixel}, {"kitty", TtyGraphics::Kitty}, {"braille", TtyGraphics::Braille}};
    for (const Kind& k : kinds) {
        struct Step {
            const char* name;
            Frames frames;
        };
        const Step steps[] = {{"Tab", {k.kind, Dialog(), AfterTab()}}, {"Browse", {k.kind, Dialog(), Browse()}}};
        for (const Step& s : steps) {
            const std::string name =
                std::string(k.name) + " " + s.name + (k.kind == TtyGraphics::Braille ? "" : " at scale 3");
            const Frames frames = s.frames;
            Compare(name, [frames](benchmark::State& st) { Measured(st, frames); }, "write the same bytes: " + name,
                    [frames](benchmark::State& st) { Written(st, frames); }, 1.5);
        }
    }
    return true;
}();

}  // namespace
