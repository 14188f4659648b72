// The palmtop's clipboard as the terminal view bridges it: a clip made in a field also goes to
// the terminal's clipboard (OSC 52; a terminal that ignores it loses nothing), and a pasted
// text is offered to the palmtop's clipboard for the one paste key that carries it.
#pragma once
#include <optional>
#include <string>

#include "machine/devices/clipboard.h"

class TtyClipboardHost final : public ClipboardHost {
public:
    std::optional<std::string> Get() override { return offer_; }
    void Set(const std::string& bytes) override;

    // The paste's first line (UTF-8) in the palmtop's code page, until withdrawn.
    void Offer(const std::string& utf8);
    void Withdraw() { offer_.reset(); }

private:
    std::optional<std::string> offer_;
};

// "OSC 52 ; c ; base64 BEL" for the text (code page 437) as UTF-8.
std::string Osc52(const std::string& bytes);
