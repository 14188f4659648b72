// The settings dialog's Browse button: picks the last NoteTaker file with the file selector.
#pragma once

struct Dialog;

// The chosen path goes into the Last File field; in every case that field gets the focus.
void BrowseLastFile(Dialog* settings);

// The selector template Browse runs, for a look at it while it is open.
Dialog* BrowseDialog();
