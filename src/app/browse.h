// The settings dialog's Browse button: picks the last NoteTaker file.
#pragma once

struct Dialog;

void BrowseLastFile(Dialog* dialog);
