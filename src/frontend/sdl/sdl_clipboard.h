// The palmtop's clipboard bridged to the host's through SDL: a clip copied in a field can be
// pasted elsewhere, and text copied elsewhere pastes into a field.
#pragma once
#include <optional>
#include <string>

#include "machine/devices/clipboard.h"

class SdlClipboardHost final : public ClipboardHost {
public:
    // The host's text in the palmtop's code page, or nothing when it has none.
    std::optional<std::string> Get() override;
    void Set(const std::string& bytes) override;
};
