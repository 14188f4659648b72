/*
 * Compares a screen with a stored picture, pixel by pixel, or stores the screen as the new picture
 * when the environment asks for it. MatchesGolden picks between the two; WritePbm and ReadPbm
 * handle the bit files, whose layout is that of the framebuffer's memory, so nothing is converted.
 * On a mismatch the screen is written to the temporary folder and the message names the first
 * differing pixel.
 */
#include "support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "machine/screen/framebuffer.h"
#include "machine/screen/png.h"

namespace {

constexpr size_t kBytes = Framebuffer::kStride * Framebuffer::kHeight;

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only the exact value 1 counts; "0", "true" or an empty value leave the stored pictures alone.
bool Updating()
{
    const char* update = std::getenv("ENVTUNE_UPDATE_GOLDEN");
    return update && std::strcmp(update, "1") == 0;
}

}  // namespace

std::string GoldenDir()
{
    // Beside this file's folder, so that the tests find it from any build directory.
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "golden").string();
}

bool WritePbm(const Framebuffer& screen, const std::string& path)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    std::fprintf(file.get(), "P4\n%d %d\n", Framebuffer::kWidth, Framebuffer::kHeight);
    // P4 packs eight pixels to a byte, leftmost in the high bit, and starts each row on a new
    // byte, so the rows can go out as they lie.
    return std::fwrite(screen.Bits(), 1, kBytes, file.get()) == kBytes;
}

bool ReadPbm(const std::string& path, uint8_t* bits)
{
    File file(std::fopen(path.c_str(), "rb"));
    int width = 0, height = 0;
    if (!file || std::fscanf(file.get(), "P4 %d %d", &width, &height) != 2)
        return false;
    // The fgetc takes the single whitespace character after the height. A space in the scanf
    // format would skip further, over picture bytes that happen to look like whitespace.
    if (width != Framebuffer::kWidth || height != Framebuffer::kHeight || std::fgetc(file.get()) == EOF)
        return false;
    // The caller's array must hold kBytes; a file that is too short gives false with part of it
    // already filled.
    return std::fread(bits, 1, kBytes, file.get()) == kBytes;
}

::testing::AssertionResult MatchesGolden(const Framebuffer& screen, const std::string& name)
{
    std::string base = GoldenDir() + "/" + name;
    std::string error;
    if (Updating()) {
        if (!WritePbm(screen, base + ".pbm") || !WriteScreenPng(screen, base + ".png", &error))
            return ::testing::AssertionFailure() << "cannot write " << base << ".pbm/.png " << error;
        return ::testing::AssertionSuccess() << "rewrote " << base;
    }
    uint8_t want[kBytes];
    if (!ReadPbm(base + ".pbm", want))
        return ::testing::AssertionFailure() << "no golden " << base << ".pbm (ENVTUNE_UPDATE_GOLDEN=1 writes it)";
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
        for (int x = 0; x < Framebuffer::kWidth; ++x) {
            // Pixel x = 10 is in byte 1 of its row, shifted down by 7 - 2 = 5.
            int bit = (want[y * Framebuffer::kStride + x / 8] >> (7 - x % 8)) & 1;
            // The count goes up only where the bits differ, and the old count of 0 marks the first
            // such pixel in reading order.
            if (bit != screen.Pixel(x, y) && differ++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    std::string actual = ::testing::TempDir() + name + ".actual";
    WritePbm(screen, actual + ".pbm");
    WriteScreenPng(screen, actual + ".png", &error);
    return ::testing::AssertionFailure() << name << ": " << differ << " pixels differ, the first at (" << firstX
                                         << ", " << firstY << "); the screen is in " << actual << ".png";
}

int PixelsDiffering(const Framebuffer& a, const Framebuffer& b)
{
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}
