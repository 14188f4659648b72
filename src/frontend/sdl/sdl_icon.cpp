/*
 * Decodes a PNG compiled in as a byte array into a new SDL surface, using libpng's simplified read
 * API.
 */
#include "frontend/sdl/sdl_icon.h"

#include <SDL.h>
#include <png.h>

namespace {
// Written by tools/make_icons.py with the icons the desktop gets, so the two cannot drift.
const unsigned char kIconPng[] = {
#include "frontend/sdl/sdl_icon_png.inc"
};
}  // namespace

SDL_Surface* MakeWindowIcon()
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, kIconPng, sizeof kIconPng))
        return nullptr;
    // libpng then writes R, G, B, A bytes, which is SDL's RGBA32 on either byte order.
    image.format = PNG_FORMAT_RGBA;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(image.width),
                                                       static_cast<int>(image.height), 32, SDL_PIXELFORMAT_RGBA32);
    if (!icon) {
        png_image_free(&image);
        return nullptr;
    }
    // This releases libpng's own state on success and on failure, so only the surface is left to
    // free.
    if (!png_image_finish_read(&image, nullptr, icon->pixels, icon->pitch, nullptr)) {
        SDL_FreeSurface(icon);
        return nullptr;
    }
    return icon;
}
