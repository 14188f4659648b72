/*
 * Finds a font by its code in a fixed table; the pointer stays valid for the whole run, and an
 * unknown code gives null.
 */
#include "machine/screen/fonts.h"

#include "machine/screen/font_10x11.inc"
#include "machine/screen/font_8x8.inc"

namespace {
const FontFace kFaces[] = {
    {0x0A0B, 10, 11, &kFont10x11[0][0]},
    {0x0808, 8, 8, &kFont8x8[0][0]},
};
}  // namespace

const FontFace* FindFont(uint16_t code)
{
    for (const FontFace& face : kFaces)
        if (face.code == code)
            return &face;
    return nullptr;
}
