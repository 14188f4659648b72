// The notice made of a run's lines: NOTE.ENV, in whatever spelling the drive has it, is the file
// named and shown; the other files and the window's screenshots come along in the body, and a
// screenshot alone is the notice's file.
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
        std::vector<std::string> written, screenshots;
        const char* summary;
        const char* body;
        const char* show;
    };
    const Case cases[] = {
        {"a save", {"/c/_DAT/note.env", "/c/envtune.cfg"}, {},
         "Envtune wrote /c/_DAT/note.env", "wrote /c/_DAT/note.env\nwrote /c/envtune.cfg", "/c/_DAT/note.env"},
        {"the existing spelling", {"/c/envtune.cfg", "/c/_dat/NOTE.ENV"}, {}, "Envtune wrote /c/_dat/NOTE.ENV",
         "wrote /c/envtune.cfg\nwrote /c/_dat/NOTE.ENV", "/c/_dat/NOTE.ENV"},
        {"only the configuration written", {"/c/envtune.cfg"}, {}, "Envtune saved its settings",
         "wrote /c/envtune.cfg", "/c/envtune.cfg"},
        {"a file that only ends like it", {"/c/MYNOTE.ENV"}, {}, "Envtune saved its settings", "wrote /c/MYNOTE.ENV",
         "/c/MYNOTE.ENV"},
        {"a save and a screenshot", {"/c/_DAT/note.env"}, {"/h/envtune-1.png"}, "Envtune wrote /c/_DAT/note.env",
         "wrote /c/_DAT/note.env\nscreenshot written to /h/envtune-1.png", "/c/_DAT/note.env"},
        {"a screenshot, nothing saved", {}, {"/h/envtune-1.png"}, "Envtune saved a screenshot",
         "screenshot written to /h/envtune-1.png", "/h/envtune-1.png"},
        {"two screenshots: the last one shown", {}, {"/h/a.png", "/h/b.png"}, "Envtune saved 2 screenshots",
         "screenshot written to /h/a.png\nscreenshot written to /h/b.png", "/h/b.png"},
        {"nothing written", {}, {}, "", "", ""},
    };
    for (const Case& c : cases) {
        DesktopNotice n = NoticeOfRun(c.written, c.screenshots);
        EXPECT_EQ(n.summary, c.summary) << c.text;
        EXPECT_EQ(n.body, c.body) << c.text;
        EXPECT_EQ(n.showFile, c.show) << c.text;
    }
}

}  // namespace
