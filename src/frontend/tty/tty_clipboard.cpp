#include "frontend/tty/tty_clipboard.h"

#include "frontend/tty/base64.h"
#include "machine/codepage/cp437.h"
#include "frontend/tty/tty_terminal.h"

std::string Osc52(const std::string& bytes)
{
    std::string out = "\x1b]52;c;";
    AppendBase64(&out, Cp437ToUtf8(bytes));
    out += "\x07";
    return out;
}

void TtyClipboardHost::Set(const std::string& bytes) { WriteTerminal(Osc52(bytes)); }

void TtyClipboardHost::Offer(const std::string& utf8)
{
    // The parser keeps only the first line; a cut character at its end shows as '?'.
    offer_ = Utf8ToCp437(utf8);
}
