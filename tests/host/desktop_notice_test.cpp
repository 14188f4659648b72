// The notice made of a run's lines: NOTE.ENV, in whatever spelling the drive has it, is the file
// named and shown; the other files come along in the body.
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
        std::vector<std::string> written;
        const char* summary;
        const char* body;
        const char* show;
    };
    const Case cases[] = {
        {"a save", {"/c/_DAT/note.env", "/c/envtune.cfg"},
         "Envtune wrote /c/_DAT/note.env", "wrote /c/_DAT/note.env\nwrote /c/envtune.cfg", "/c/_DAT/note.env"},
        {"the existing spelling", {"/c/envtune.cfg", "/c/_dat/NOTE.ENV"}, "Envtune wrote /c/_dat/NOTE.ENV",
         "wrote /c/envtune.cfg\nwrote /c/_dat/NOTE.ENV", "/c/_dat/NOTE.ENV"},
        {"only the configuration written", {"/c/envtune.cfg"}, "Envtune saved its settings",
         "wrote /c/envtune.cfg", "/c/envtune.cfg"},
        {"a file that only ends like it", {"/c/MYNOTE.ENV"}, "Envtune saved its settings", "wrote /c/MYNOTE.ENV",
         "/c/MYNOTE.ENV"},
        {"nothing written", {}, "Envtune saved its settings", "", ""},
    };
    for (const Case& c : cases) {
        DesktopNotice n = NoticeOfWrites(c.written);
        EXPECT_EQ(n.summary, c.summary) << c.text;
        EXPECT_EQ(n.body, c.body) << c.text;
        EXPECT_EQ(n.showFile, c.show) << c.text;
    }
}

}  // namespace
