#include "frontend/sdl/sdl_settings.h"

#include <cstdlib>
#include <cstring>

#include "machine/framebuffer.h"

namespace {
constexpr int kMaxScale = 16;
}

bool ParseSdlSettings(const char* scale, const char* pixels, const char* palette, SdlSettings* settings,
                      std::string* error)
{
    SdlSettings s;
    if (scale && *scale) {
        char* end = nullptr;
        long v = std::strtol(scale, &end, 10);
        if (*end || v < 1 || v > kMaxScale) {
            *error = "ENVTUNE_SCALE must be a whole number from 1 to " + std::to_string(kMaxScale) + ", not \"" +
                     scale + "\"";
            return false;
        }
        s.scale = static_cast<int>(v);
    }
    if (pixels && *pixels) {
        if (std::strcmp(pixels, "tall") == 0) s.tallPixels = true;
        else if (std::strcmp(pixels, "square") != 0) {
            *error = std::string("ENVTUNE_PIXELS must be square or tall, not \"") + pixels + "\"";
            return false;
        }
    }
    if (!ParsePaletteName(palette, &s.lcdPalette)) {
        *error = std::string("ENVTUNE_PALETTE must be lcd or plain, not \"") + palette + "\"";
        return false;
    }
    *settings = s;
    return true;
}

bool ReadSdlSettings(SdlSettings* settings, std::string* error)
{
    return ParseSdlSettings(std::getenv("ENVTUNE_SCALE"), std::getenv("ENVTUNE_PIXELS"),
                            std::getenv("ENVTUNE_PALETTE"), settings, error);
}

PictureRect FitPicture(int windowW, int windowH, bool tallPixels)
{
    int rowHeight = tallPixels ? 2 : 1;
    int byWidth = windowW / Framebuffer::kWidth;
    int byHeight = windowH / (Framebuffer::kHeight * rowHeight);
    int scale = byWidth < byHeight ? byWidth : byHeight;
    if (scale < 1)
        scale = 1;
    int w = Framebuffer::kWidth * scale, h = Framebuffer::kHeight * rowHeight * scale;
    return {(windowW - w) / 2, (windowH - h) / 2, w, h, scale};
}
