// Where the window's screenshots go when the program was started from a menu: the desktop's
// pictures folder as user-dirs.dirs names it, else ~/Pictures, else none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "os/file.h"
#include "os/user.h"

namespace {

namespace fs = std::filesystem;

// Checks the folder PicturesFolder returns against a table of desktop setups. For each row the
// test builds a separate home folder under the temporary directory, makes the row's folders and
// user-dirs.dirs, sets HOME and XDG_CONFIG_HOME to match, and only then makes the call. Both
// variables belong to the whole process, so they are saved before the loop and put back after it.
struct Case {
    const char* text;
    const char* dirs;        // user-dirs.dirs, or null for none
    const char* folders[2];  // made under the home folder
    bool otherConfig;        // user-dirs.dirs under XDG_CONFIG_HOME rather than ~/.config
    const char* want;        // under the home folder; "" for none
};

TEST(PicturesFolder, AsTheDesktopNamesIt)
{
    const Case cases[] = {
        {"the configured folder", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"Bilder", "Pictures"}, false, "Bilder"},
        {"among the other folders", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\n",
         {"Desk", "Fotos"}, false, "Fotos"},
        {"under XDG_CONFIG_HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"Bilder", nullptr}, true, "Bilder"},
        {"configured but missing: ~/Pictures", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", {"Pictures", nullptr}, false,
         "Pictures"},
        {"set to the home folder, which means none", "XDG_PICTURES_DIR=\"$HOME/\"\n", {nullptr, nullptr}, false, ""},
        {"no user-dirs.dirs: ~/Pictures", nullptr, {"Pictures", nullptr}, false, "Pictures"},
        {"neither", nullptr, {nullptr, nullptr}, false, ""},
    };
    const fs::path base = fs::temp_directory_path() / ("envtune-pictures-" + std::to_string(os::ProcessId()));
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied as strings because the setenv calls below may invalidate what getenv returned; after
    // that the old pointers are only tested for null.
    const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
    int n = 0;
    for (const Case& c : cases) {
        const fs::path home = base / std::to_string(n++);
        const fs::path config = c.otherConfig ? base / "config" / std::to_string(n) : home / ".config";
        fs::create_directories(config);
        for (const char* folder : c.folders)
            if (folder)
                fs::create_directories(home / folder);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before PicturesFolder is called.
        if (c.dirs)
            std::ofstream(config / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n" << c.dirs;
        setenv("HOME", home.c_str(), 1);
        if (c.otherConfig)
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // The "" case is kept apart because home / "" would give the home folder with a slash
        // after it, not an empty string.
        EXPECT_EQ(PicturesFolder(), *c.want ? (home / c.want).string() : std::string()) << c.text;
    }
    // An unset HOME and an empty one both leave savedHome empty; the null pointer tells them
    // apart.
    savedHome.empty() && !oldHome ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(base);
}

}  // namespace
