// The notice made of a run's lines: NOTE.ENV, in whatever spelling the drive has it, is the file
// named and shown; the other lines come along in the body; "read" lines stay out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/desktop_notice.h"
#include "os/notify.h"

namespace {

TEST(DesktopNotice, NoteEnvIsTheFileNamedAndShown)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
        const char* summary;
        const char* body;
        const char* show;
    };
    const Case cases[] = {
        {"a save", {"read /c/envtune.cfg", "wrote /c/_DAT/note.env", "wrote /c/envtune.cfg"},
         "Envtune wrote /c/_DAT/note.env", "wrote /c/_DAT/note.env\nwrote /c/envtune.cfg", "/c/_DAT/note.env"},
        {"the existing spelling", {"wrote /c/envtune.cfg", "wrote /c/_dat/NOTE.ENV"}, "Envtune wrote /c/_dat/NOTE.ENV",
         "wrote /c/envtune.cfg\nwrote /c/_dat/NOTE.ENV", "/c/_dat/NOTE.ENV"},
        {"only the configuration written", {"wrote /c/envtune.cfg"}, "Envtune saved its settings",
         "wrote /c/envtune.cfg", "/c/envtune.cfg"},
        {"a file that only ends like it", {"wrote /c/MYNOTE.ENV"}, "Envtune saved its settings", "wrote /c/MYNOTE.ENV",
         "/c/MYNOTE.ENV"},
        {"nothing written", {"read /c/envtune.cfg"}, "Envtune saved its settings", "", ""},
    };
    for (const Case& c : cases) {
        DesktopNotice n = NoticeOfWrites(c.lines);
        EXPECT_EQ(n.summary, c.summary) << c.text;
        EXPECT_EQ(n.body, c.body) << c.text;
        EXPECT_EQ(n.showFile, c.show) << c.text;
    }
}

}  // namespace
