// Base64 as the terminal protocols carry binary data in text: kitty's image data and the
// clipboard text of OSC 52.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The digits of `n` bytes (four for every three, the last padded with '='), written from `to`.
void WriteBase64(char* to, const uint8_t* from, size_t n);
inline size_t Base64Size(size_t n) { return (n + 2) / 3 * 4; }

inline void AppendBase64(std::string* out, std::string_view bytes)
{
    const size_t start = out->size();
    out->resize(start + Base64Size(bytes.size()));
    WriteBase64(out->data() + start, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
