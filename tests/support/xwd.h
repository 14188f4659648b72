// An X window dump (xwd -root) of a 24-bit screen as pixels, for the tests that capture a real
// terminal's window.
#pragma once
#include <string>
#include <vector>

#include "machine/screen/framebuffer.h"

// 0xRRGGBB a pixel, rows top to bottom; false with the reason when the dump is not one of a
// 32-bit screen.
bool ReadXwd(const std::string& bytes, int* w, int* h, std::vector<int>* rgb, std::string* why);
// The palmtop's screen on the display, as ScreenFromPixels finds it.
bool DumpShows(const std::string& dump, Framebuffer* screen, int* scale, std::string* why);
