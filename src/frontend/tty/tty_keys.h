// Bytes from a terminal in raw mode as BIOS key codes: escape sequences of the common
// terminals (xterm, VT220, the Linux console, tmux), Alt as an ESC prefix, UTF-8 characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TtyKeyParser {
public:
    // Appends the codes of every complete key; an unfinished sequence waits for more bytes.
    void Feed(std::string_view bytes, std::vector<uint16_t>* out);
    // True while bytes wait that could still be the start of a longer sequence.
    bool Pending() const { return !pending_.empty(); }
    // No more bytes came in time: what waits is taken as it stands (a lone ESC is Esc).
    void Expire(std::vector<uint16_t>* out);

private:
    // Bytes used by the key at the start of s, 0 when it cannot be told yet.
    size_t ParseOne(std::string_view s, bool complete, std::vector<uint16_t>* out);
    size_t ParseEscape(std::string_view s, bool complete, std::vector<uint16_t>* out);
    size_t ParseCsi(std::string_view s, bool complete, std::vector<uint16_t>* out);
    size_t ParseUtf8(std::string_view s, bool complete, std::vector<uint16_t>* out);

    std::string pending_;
};

// How long a lone ESC waits for the rest of a sequence before it counts as Esc.
constexpr int kEscapeTimeoutMs = 60;
