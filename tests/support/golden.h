// Golden screens: the framebuffer's bits against tests/golden/NAME.pbm (P4, 1 = black =
// colour 1). Bits are compared, never PNG bytes. With ENVTUNE_UPDATE_GOLDEN=1 the PBM is
// rewritten and NAME.png beside it, for a person to look at; a mismatch leaves the actual
// screen as NAME.actual.png and .pbm in the test's temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <string>

class Framebuffer;

std::string GoldenDir();
::testing::AssertionResult MatchesGolden(const Framebuffer& screen, const std::string& name);
bool WritePbm(const Framebuffer& screen, const std::string& path);
// The bits of a P4 file of 640 x 200; false when it is missing or of another size.
bool ReadPbm(const std::string& path, uint8_t* bits);
// How many of the 640 x 200 pixels differ between two screens.
int PixelsDiffering(const Framebuffer& a, const Framebuffer& b);
