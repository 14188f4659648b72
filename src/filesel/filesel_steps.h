// The selector's internal steps, each on the state of one FileSelect call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "filesel/filesel.h"

// Moves to path (null: back to savedDir); with save, records the current drive and directory
// first. A path that does not exist, or whose drive is not ready, changes nothing.
void ChangeSelectorDir(FileSelectState* state, const char* path, int16_t save);
void ChangeSelectorDrive(FileSelectState* state, char letter);
// Refills both lists for the current directory and shows mask in the name field.
void FillFileLists(FileSelectState* state, const char* mask);
// The name part of the name field, or the caller's mask when it is empty (or, with
// wildcardsOnly, when it holds no wildcard). Valid until the next call.
const char* CurrentMask(FileSelectState* state, int16_t wildcardsOnly);
void TakeFileSelection(FileSelectState* state);
void HandleDirKey(FileSelectState* state, uint16_t key);
// 1 with the full path in result; 0 while the selector goes on.
int16_t AcceptFileName(FileSelectState* state, char* result);

// Formats into a buffer of size bytes; a text that does not fit is cut off there and the
// answer is false.
bool FormatPath(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
