// The headless front end's key script: key names, Alt keys, quoted text, raw codes and
// screenshots, separated by white space; names are case-insensitive.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct KeyStep {
    enum Kind : uint8_t { KEY, SHOT } kind;
    uint16_t key;          // KEY: the BIOS key code, scan code high, character low
    std::string file;      // SHOT: where the screen goes, as a PNG
};

// A script's characters: a text in memory, or a file read a block at a time, so that a long
// script from standard input costs no more memory than a short one.
class ScriptChars {
public:
    explicit ScriptChars(std::string text);
    explicit ScriptChars(std::FILE* file);   // taken over, closed with this
    int Get();    // the next character as unsigned char, -1 at the end
    int Peek();
    bool Rewind();

private:
    bool Fill();
    const char* Data() const { return file_ ? block_.data() : text_.data(); }
    std::string text_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, std::fclose};
    std::vector<char> block_;
    size_t at_ = 0, end_ = 0;   // in the text, or in the block last read
};

// The steps of a script, one at a time as they are used.
class KeyScriptReader {
public:
    explicit KeyScriptReader(ScriptChars chars) : chars_(std::move(chars)) {}
    // 1 with the next step, 0 at the end, -1 with the token it does not know in *badToken.
    int Next(KeyStep* step, std::string* badToken);
    // Back to the first step, after a pass that checked every token.
    bool Rewind();

private:
    int NextInQuote(KeyStep* step, std::string* badToken);
    int BadQuote(std::string* badToken);
    ScriptChars chars_;
    bool inQuote_ = false;
    bool quoteSpaced_ = false;   // the quote has passed white space, which ends its token
    std::string token_;          // the token being read, or a quote's start, for a bad one
};

// The steps of a script; false with the first token it does not know in *badToken.
bool ParseKeyScript(std::string_view script, std::vector<KeyStep>* steps, std::string* badToken);

// "Enter", "S-Tab", "F10", "A-r", "0x1C0D" ...: false for anything else.
bool KeyTokenCode(std::string_view token, uint16_t* code);

// A typed character with the scan code of its US keyboard key (0 where there is none).
uint16_t CharKeyCode(char c);

// The machine's end for a script it cannot use: "envtune: <message>" on standard error, exit 2.
[[noreturn]] void ExitBadKeyScript(const std::string& message);
