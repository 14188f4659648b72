// The window's own settings and where the picture goes in it.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/palette.h"
#include "machine/settings/settings.h"

struct SdlSettings {
    int scale = 2;          // ENVTUNE_SCALE: window pixels a screen pixel is wide
    bool tallPixels = false;  // ENVTUNE_PIXELS=tall: twice as tall as wide, as a desktop monitor shows 640x200
    bool lcdPalette = true;   // ENVTUNE_PALETTE=lcd|plain
};

// Reads the settings from their values (null when unset); false with a message naming the
// variable when one cannot be used.
bool ParseSdlSettings(const char* scale, const char* pixels, const char* palette, SdlSettings* settings,
                      std::string* error);
bool ReadSdlSettings(const Settings& from, SdlSettings* settings, std::string* error);
// One of the settings above by its variable, checked on its own with the message naming it as
// shownAs (the variable or the option that gave it). The host checks them before any front end
// starts, so a value the window could not use stops every run, not only a window's.
bool CheckSdlSetting(const std::string& variable, const char* value, const std::string& shownAs, std::string* error);

struct PictureRect {
    int x, y, w, h;
    int scale;
};

// The largest whole scale at which the picture fits the window (at least 1), centred: whole
// multiples keep every screen pixel the same size, so the picture stays sharp.
PictureRect FitPicture(int windowW, int windowH, bool tallPixels);

inline Palette PaletteFor(const SdlSettings& settings) { return PaletteFor(settings.lcdPalette); }
