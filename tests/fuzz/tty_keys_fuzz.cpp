// Any bytes from a terminal through the key decoder, cut into reads where the input says:
// no fault, every event a key code or a paste no longer than its bound, the bytes held
// between reads bounded, and nothing left waiting once the escape delay has passed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontend/tty/tty_keys.h"

namespace {
void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "tty_keys_fuzz: %s\n", what);
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the read size, so sequences are split in every place.
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 16;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TtyKeyParser parser;
    std::vector<TtyEvent> out;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        parser.Feed(bytes.substr(at, chunk), &out);
        // A byte 0x01 in the stream stands for the escape delay running out here.
        if (bytes.substr(at, chunk).find('\x01') != std::string_view::npos)
            parser.Expire(&out);
        Check(parser.Held() <= TtyKeyParser::kMaxPaste + 128, "held bytes grow without bound");
    }
    parser.Expire(&out);
    Check(!parser.Pending(), "bytes still wait after the delay");
    for (const TtyEvent& e : out)
        Check(e.key != 0 || e.paste.size() <= TtyKeyParser::kMaxPaste, "a paste past its bound");
    Check(out.size() <= bytes.size(), "more events than bytes");
    return 0;
}
