// PNG files of the window's picture.
#pragma once
#include <cstdint>
#include <string>

// Writes rows of 8-bit RGB triples; false when the file cannot be written.
bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb);
