// Base64 as the terminal protocols carry binary data in text: kitty's image data and the
// clipboard text of OSC 52.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline void AppendBase64(std::string* out, std::string_view bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t start = out->size();
    out->resize(start + (bytes.size() + 2) / 3 * 4);
    char* to = out->data() + start;
    const auto* from = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, to += 4) {
        const uint32_t v = from[i] << 16 | from[i + 1] << 8 | from[i + 2];
        to[0] = kDigits[v >> 18];
        to[1] = kDigits[v >> 12 & 63];
        to[2] = kDigits[v >> 6 & 63];
        to[3] = kDigits[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = from[i] << 16;
        if (i + 1 < bytes.size())
            v |= from[i + 1] << 8;
        to[0] = kDigits[v >> 18 & 63];
        to[1] = kDigits[v >> 12 & 63];
        to[2] = i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
        to[3] = '=';
    }
}
