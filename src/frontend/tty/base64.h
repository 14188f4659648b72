// Base64 as the terminal protocols carry binary data in text: kitty's image data and the
// clipboard text of OSC 52.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline void AppendBase64(std::string* out, std::string_view bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                     static_cast<uint8_t>(bytes[i + 2]);
        for (int k = 18; k >= 0; k -= 6)
            out->push_back(kDigits[v >> k & 63]);
    }
    if (i < bytes.size()) {
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        out->push_back(kDigits[v >> 18 & 63]);
        out->push_back(kDigits[v >> 12 & 63]);
        out->push_back(i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=');
        out->push_back('=');
    }
}
