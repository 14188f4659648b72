/*
 * Writes 1-bit grey or 8-bit RGB images as PNG through libpng, to a named file or to standard
 * output. Both public functions wrap their pixels in a callable that returns row y, and one shared
 * path creates the libpng structs, sends the rows from top to bottom and turns a failure into
 * false plus a reason. *error is left alone on success.
 */
#include "machine/screen/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "machine/notes/host_notes.h"
#include "machine/screen/framebuffer.h"
#include "os/streams.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The destructor copes with either create call having failed, since libpng ignores a null png.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// One image's rows: libpng reports a failed write by jumping back here.
template <typename Row>
bool WriteRows(PngWriter& w, std::FILE* file, int width, int height, int depth, int colourType, Row row)
{
    // A jump back skips destructors in the frames it leaves, so the structs and the file belong to
    // the caller, which frees them after the false.
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_init_io(w.png, file);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), depth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    // Each row is used up before the next is asked for, so the callable may hand back the same
    // buffer every time.
    for (int y = 0; y < height; ++y)
        png_write_row(w.png, row(y));
    png_write_end(w.png, nullptr);
    return true;
}

// "-" is standard output, in binary mode where the host would turn line feeds into CR LF.
template <typename Row>
bool WritePngToOutput(int width, int height, int depth, int colourType, Row row, std::string* error)
{
    os::SetBinaryOutput();
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    // Cleared so that an older error isn't reported as this write's.
    errno = 0;
    if (!w.info || !WriteRows(w, stdout, width, height, depth, colourType, row) || std::fflush(stdout) != 0) {
        *error = std::string("standard output: ") + (errno ? std::strerror(errno) : "cannot write the PNG");
        return false;
    }
    return true;
}

template <typename Row>
bool WritePng(const std::string& path, int width, int height, int depth, int colourType, Row row, std::string* error)
{
    if (path == "-")
        return WritePngToOutput(width, height, depth, colourType, row, error);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        *error = ShownPath(path) + ": " + std::strerror(errno);
        return false;
    }
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    w.info = w.png ? png_create_info_struct(w.png) : nullptr;
    errno = 0;
    if (!w.info || !WriteRows(w, file.get(), width, height, depth, colourType, row)) {
        // A write that failed (a full disk) left its reason; libpng itself gives none.
        *error = ShownPath(path) + ": " + (errno ? std::strerror(errno) : "cannot write the PNG");
        return false;
    }
    // Buffered bytes may fail only on closing, so the result counts; release() prevents a second
    // close.
    if (std::fclose(file.release()) != 0) {
        *error = ShownPath(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool WriteScreenPng(const Framebuffer& screen, const std::string& path, std::string* error)
{
    // A 1-bit grey PNG shows 0 as black, so the rows go out inverted.
    uint8_t row[Framebuffer::kStride];
    // Eight pixels a byte: 80h goes out as 7Fh, one black pixel and seven white.
    auto inverted = [&](int y) {
        const uint8_t* bits = screen.Bits() + y * Framebuffer::kStride;
        for (int i = 0; i < Framebuffer::kStride; ++i)
            row[i] = static_cast<uint8_t>(~bits[i]);
        return row;
    };
    return WritePng(path, Framebuffer::kWidth, Framebuffer::kHeight, 1, PNG_COLOR_TYPE_GRAY, inverted, error);
}

bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error)
{
    // Three bytes a pixel: at width 640, row 2 starts at byte 3840.
    auto rows = [&](int y) { return rgb + static_cast<size_t>(y) * width * 3; };
    return WritePng(path, width, height, 8, PNG_COLOR_TYPE_RGB, rows, error);
}
