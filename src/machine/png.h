// Screenshots: the framebuffer as a 640 x 200 PNG, black for colour 1 on white for colour 0.
#pragma once
#include <string>

class Framebuffer;

// False with a reason in *error when the file cannot be written.
bool WriteScreenPng(const Framebuffer& screen, const std::string& path, std::string* error);
