// Screenshots as PNG files.
#pragma once
#include <cstdint>
#include <string>

class Framebuffer;

// The framebuffer as a 640 x 200 PNG, black for colour 1 on white for colour 0. False with a
// reason in *error when the file cannot be written.
bool WriteScreenPng(const Framebuffer& screen, const std::string& path, std::string* error);
// Rows of 8-bit RGB triples, as a front end shows the screen.
bool WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error);
