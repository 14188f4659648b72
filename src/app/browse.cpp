#include "app/browse.h"

// The file selector in c:\_dat with "*.ndb" comes here once it exists; until then Browse leaves
// the dialog as it is and the run loop goes on.
void BrowseLastFile(Dialog* dialog)
{
    (void)dialog;
}
