// The settings editor: its one dialog, filled from the configuration and read back into the
// NOTE.ENV record, and the program's entry.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"

// Items of the settings dialog, in focus order.
constexpr int16_t SETTINGS_PAGELENGTH = 0;
constexpr int16_t SETTINGS_TOPMARGIN = 1;
constexpr int16_t SETTINGS_BOTTOMMARGIN = 2;
constexpr int16_t SETTINGS_INITSTRING = 3;
constexpr int16_t SETTINGS_TERMSTRING = 4;
constexpr int16_t SETTINGS_BAR = 5;
constexpr int16_t SETTINGS_OK = 6;
constexpr int16_t SETTINGS_CANCEL = 7;
constexpr int16_t SETTINGS_LASTFILE = 8;
constexpr int16_t SETTINGS_BROWSE = 9;

extern Dialog settingsDialog;

// Items 0 to 4 and 8 from the "Settings" section, as texts, before the dialog has a window.
void LoadSettings();
// Items 0 to 4 and 8 into the NOTE.ENV record.
void FetchSettings();
// NOTE.ENV, then the configuration; a "Sorry" box for a NOTE.ENV that fails.
void SaveSettings();

// Only argument 0, the program's own DOS path, is used: it names the configuration to read.
// The run loop of the shown settings dialog: Browse, and on accept the question and the save.
void RunSettings();
int ProgramMain(int argc, char** argv);
