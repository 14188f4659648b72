// Bytes from a terminal in raw mode as BIOS key codes: the key sequences of the common
// terminals (xterm, VT220, the Linux console, screen and tmux, rxvt, foot), Alt as an ESC
// prefix or an 8-bit meta byte, UTF-8 characters, bracketed pastes, and the terminal's answers
// to the questions asked at start, which never become keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One thing the person did: a key, or a paste (key 0) with the first line of its text as the
// terminal sent it (UTF-8).
struct TtyEvent {
    uint16_t key = 0;
    std::string paste;
    bool operator==(const TtyEvent&) const = default;
};

// What the terminal said about itself.
struct TerminalReplies {
    bool attributes = false;   // the primary device attributes came: the answers before them are in
    bool sixel = false;        // ... and list sixel graphics
    bool kitty = false;        // the kitty graphics query was answered OK
    int cellW = 0, cellH = 0;  // a character cell in pixels (CSI 16 t)
    int areaW = 0, areaH = 0;  // the text area in pixels (CSI 14 t)
    int sixelMaxW = 0, sixelMaxH = 0;   // the largest sixel image (XTSMGRAPHICS)
    bool operator==(const TerminalReplies&) const = default;
};

class TtyKeyParser {
public:
    // Appends every complete event; an unfinished sequence waits for more bytes.
    void Feed(std::string_view bytes, std::vector<TtyEvent>* out);
    // True while bytes wait that could still be the start of a longer sequence. A paste is
    // not among them: it ends with its end mark, however slowly it comes.
    bool Pending() const { return !pasting_ && (!pending_.empty() || inString_); }
    // No more bytes came in time: what waits is taken as it stands (a lone ESC is Esc).
    void Expire(std::vector<TtyEvent>* out);

    const TerminalReplies& Replies() const { return replies_; }
    // The questions are asked again: wait for the attributes once more.
    void AwaitAnswers() { replies_.attributes = false; }
    // Through a multiplexer the request for Alt as ESC reaches the multiplexer, not the
    // terminal, and xterm's 8-bit meta keys arrive as characters (Alt+p as U+00F0). With this
    // on, such a character that the palmtop cannot show, so that nobody types it as text, is
    // taken for Alt with its 7-bit key.
    void TakeMetaCharacters(bool on) { metaCharacters_ = on; }
    // Bytes held between calls; bounded whatever comes in.
    size_t Held() const { return pending_.size() + paste_.size() + string_.size(); }

    // The most of a paste's first line that is kept: far more than any field holds.
    static constexpr size_t kMaxPaste = 4096;

private:
    // Bytes used at the start of s, 0 when it cannot be told yet.
    void Drain(bool complete, std::vector<TtyEvent>* out);
    size_t ParseOne(std::string_view s, bool complete, std::vector<TtyEvent>* out);
    size_t ParseEscape(std::string_view s, bool complete, std::vector<TtyEvent>* out);
    size_t ParseSs3(std::string_view s, bool complete, std::vector<TtyEvent>* out);
    size_t ParseCsi(std::string_view s, bool complete, std::vector<TtyEvent>* out);
    size_t ParseHigh(std::string_view s, bool complete, std::vector<TtyEvent>* out);
    size_t ParsePaste(std::string_view s, std::vector<TtyEvent>* out);
    size_t ParseString(std::string_view s, bool complete, std::vector<TtyEvent>* out);
    void Reply(char marker, char final, const int* params, int count);

    std::string pending_;
    bool pasting_ = false;
    bool pasteLineEnded_ = false;
    std::string paste_;
    bool inString_ = false;   // inside an APC or OSC string, which ends with ST or BEL
    std::string string_;      // its start, enough to tell an answer
    TerminalReplies replies_;
    bool metaCharacters_ = false;
};

// How long a lone ESC waits for the rest of a sequence before it counts as Esc, unless the
// environment's ESCDELAY (milliseconds, as ncurses reads it) says otherwise.
constexpr int kEscapeTimeoutMs = 60;
int EscapeDelayMs(const char* escdelay);
