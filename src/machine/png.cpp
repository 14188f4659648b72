/*
 * Writes the framebuffer to a file through libpng, one inverted row at a time. WriteScreenPng owns
 * the file and the libpng structures and turns each failure into a message, while WriteRows makes
 * the calls that can jump out on an error.
 */
#include "machine/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "machine/framebuffer.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// A 1-bit grey PNG shows 0 as black, so the rows go out inverted.
bool WriteRows(PngWriter& w, std::FILE* file, const Framebuffer& screen)
{
    uint8_t row[Framebuffer::kStride];
    // libpng reports errors by jumping back here. The jump runs no destructors, so cleanup belongs
    // to the caller's objects.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, Framebuffer::kWidth, Framebuffer::kHeight, 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
        const uint8_t* bits = screen.Bits() + y * Framebuffer::kStride;
        // For example, 80h (leftmost pixel set) goes out as 7Fh: one black pixel, then seven
        // white.
        for (int i = 0; i < Framebuffer::kStride; ++i)
            row[i] = static_cast<uint8_t>(~bits[i]);
        png_write_row(w.png, row);
    }
    png_write_end(w.png, nullptr);
    return true;
}

}  // namespace

bool WriteScreenPng(const Framebuffer& screen, const std::string& path, std::string* error)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    if (!w.info || !WriteRows(w, file.get(), screen)) {
        *error = path + ": cannot write the PNG";
        return false;
    }
    // Buffered bytes may reach the disk only at the close, so its result counts as a write error.
    // release() keeps the deleter from closing the file twice.
    if (std::fclose(file.release()) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
