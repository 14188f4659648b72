// The settings dialog's Browse button: picks the last NoteTaker file with the file selector.
#pragma once

struct Dialog;

// The chosen path goes into the Last File field; in every case that field gets the focus.
void BrowseLastFile(Dialog* settings);
