/*
 * Turns the text of the window's settings into an SdlSettings and works out where the picture
 * goes. One table pairs each variable with its parser and the wording of its error, and both the
 * reading of all settings and the check of a single one go through it. Parsers write to a local
 * copy, so the caller's settings change only when every value is accepted.
 */
#include "frontend/sdl/sdl_settings.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "machine/screen/framebuffer.h"

namespace {

constexpr int kMaxScale = 16;

bool ApplyScale(const char* value, SdlSettings* s)
{
    char* end = nullptr;
    long v = std::strtol(value, &end, 10);
    // For "3x" end stops at the x, and a number too large for long comes back as its limit, so
    // both are refused.
    if (*end || v < 1 || v > kMaxScale)
        return false;
    s->scale = static_cast<int>(v);
    return true;
}

bool ApplyPixels(const char* value, SdlSettings* s)
{
    s->tallPixels = std::strcmp(value, "tall") == 0;
    return s->tallPixels || std::strcmp(value, "square") == 0;
}

bool ApplyPalette(const char* value, SdlSettings* s) { return ParsePaletteName(value, &s->lcdPalette); }

struct Setting {
    const char* variable;
    const char* mustBe;
    bool (*apply)(const char* value, SdlSettings* s);
};
// ParseSdlSettings pairs its values with these rows by position, so the order here must match its
// array.
const Setting kSettings[] = {
    {"ENVTUNE_SCALE", "a whole number from 1 to 16", ApplyScale},
    {"ENVTUNE_PIXELS", "square or tall", ApplyPixels},
    {"ENVTUNE_PALETTE", "lcd or plain", ApplyPalette},
};

// An empty value counts as unset.
bool Apply(const Setting& setting, const char* value, const std::string& shownAs, SdlSettings* s,
           std::string* error)
{
    if (!value || !*value || setting.apply(value, s))
        return true;
    *error = shownAs + " must be " + setting.mustBe + ", not \"" + value + "\"";
    return false;
}

}  // namespace

bool ParseSdlSettings(const char* scale, const char* pixels, const char* palette, SdlSettings* settings,
                      std::string* error)
{
    SdlSettings s;
    const char* values[] = {scale, pixels, palette};
    for (size_t i = 0; i < std::size(kSettings); ++i)
        if (!Apply(kSettings[i], values[i], kSettings[i].variable, &s, error))
            return false;
    *settings = s;
    return true;
}

bool CheckSdlSetting(const std::string& variable, const char* value, const std::string& shownAs, std::string* error)
{
    SdlSettings s;
    for (const Setting& setting : kSettings)
        if (variable == setting.variable)
            return Apply(setting, value, shownAs, &s, error);
    // A variable that is not in the table passes.
    return true;
}

bool ReadSdlSettings(const Settings& from, SdlSettings* settings, std::string* error)
{
    return ParseSdlSettings(from.Get("ENVTUNE_SCALE"), from.Get("ENVTUNE_PIXELS"), from.Get("ENVTUNE_PALETTE"),
                            settings, error);
}

PictureRect FitPicture(int windowW, int windowH, bool tallPixels)
{
    int rowHeight = tallPixels ? 2 : 1;
    int byWidth = windowW / Framebuffer::kWidth;
    int byHeight = windowH / (Framebuffer::kHeight * rowHeight);
    int scale = byWidth < byHeight ? byWidth : byHeight;
    if (scale < 1)
        scale = 1;
    // In a 1920x1080 window with tall pixels, 1920/640 gives 3 and 1080/400 gives 2, so the scale
    // is 2: 1280x800 at (320, 140). A window smaller than the picture gives negative offsets.
    int w = Framebuffer::kWidth * scale, h = Framebuffer::kHeight * rowHeight * scale;
    return {(windowW - w) / 2, (windowH - h) / 2, w, h, scale};
}
