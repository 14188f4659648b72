// Single-threaded like the program: the key wait polls standard input and the signal pipe,
// so an idle view sleeps; the picture is drawn before each wait, only where it changed.
#include "frontend/tty/tty_frontend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/tty/braille.h"
#include "frontend/tty/too_small.h"
#include "frontend/tty/tty_keys.h"
#include "frontend/tty/tty_terminal.h"
#include "machine/framebuffer.h"
#include "machine/machine.h"
#include "frontend/ready_signal.h"

namespace {

class TtyFrontend final : public KeySource {
public:
    explicit TtyFrontend(Machine& machine) : machine_(machine) {}
    ~TtyFrontend() override
    {
        if (machine_.Keys().Source() == this)
            machine_.Keys().SetSource(nullptr);
        LeaveTerminal();
    }

    void WaitKey() override;
    void PollKeys() override;

private:
    void Present();
    void Layout();
    // Reads what is there; true when the terminal is still open.
    bool ReadInput();
    void Deliver();
    void SignalReady();

    Machine& machine_;
    TtyKeyParser parser_;
    BrailleCanvas canvas_;
    std::vector<uint16_t> keys_;
    int cols_ = 0, rows_ = 0;
    bool laidOut_ = false;
    bool fits_ = false;
    bool drawn_ = false;
    uint64_t generation_ = 0;
    bool readySent_ = false;
};

void TtyFrontend::Layout()
{
    if (!TerminalSize(&cols_, &rows_)) {
        cols_ = 80;
        rows_ = 24;
    }
    fits_ = cols_ >= kBrailleCols && rows_ >= kBrailleRows;
    laidOut_ = true;
    drawn_ = false;
}

void TtyFrontend::Present()
{
    if (TakeTerminalEvents().resized || !laidOut_)
        Layout();
    const Framebuffer& screen = machine_.Screen();
    if (drawn_ && (!fits_ || screen.Generation() == generation_))
        return;
    std::string out;
    if (!drawn_) {
        out += "\x1b[2J";
        canvas_.Invalidate();
    }
    if (fits_)
        canvas_.Update(screen.Bits(), (cols_ - kBrailleCols) / 2, (rows_ - kBrailleRows) / 2, &out);
    else
        AppendTooSmall(&out, cols_, rows_);
    WriteTerminal(out);
    generation_ = screen.Generation();
    drawn_ = true;
}

bool TtyFrontend::ReadInput()
{
    char buf[4096];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    parser_.Feed(std::string_view(buf, static_cast<size_t>(n)), &keys_);
    return true;
}

void TtyFrontend::Deliver()
{
    for (uint16_t key : keys_)
        machine_.Keys().Push(key);
    keys_.clear();
}

void TtyFrontend::WaitKey()
{
    while (machine_.Keys().Empty()) {
        Present();
        SignalReady();
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {TerminalWakeFd(), POLLIN, 0}};
        int ready = poll(fds, 2, parser_.Pending() ? kEscapeTimeoutMs : -1);
        if (ready < 0 && errno != EINTR) {
            std::exit(0);
        } else if (ready == 0) {
            parser_.Expire(&keys_);
        } else if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // The terminal went away: nobody can answer, and nothing is saved unasked.
            if (!ReadInput())
                std::exit(0);
        }
        Deliver();
    }
}

void TtyFrontend::PollKeys()
{
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) && !ReadInput())
        std::exit(0);
    Deliver();
    Present();
}

void TtyFrontend::SignalReady() { SignalReadyOnce(&readySent_); }

}  // namespace

std::unique_ptr<KeySource> MakeTtyFrontend(Machine& machine, std::string* error)
{
    if (!EnterTerminal(error))
        return nullptr;
    auto frontend = std::make_unique<TtyFrontend>(machine);
    machine.Keys().SetSource(frontend.get());
    return frontend;
}
