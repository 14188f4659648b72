// The window under a private X server, driven by real key events from xdotool: a full run that
// edits the dialog and saves, the window's own screenshot, closing the window, and an idle
// window's CPU use.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/x11_close.h"
#include "support/x11_process.h"

namespace fs = std::filesystem;

namespace {

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override
    {
#if !defined(ENVTUNE_HAVE_SDL)
        GTEST_SKIP() << "built without the window front end (ENVTUNE_SDL=OFF)";
#endif
        xdotool_ = FindProgram("xdotool");
        xset_ = FindProgram("xset");
        if (FindProgram("Xvfb").empty() || xdotool_.empty() || xset_.empty())
            GTEST_SKIP() << "Xvfb, xdotool or xset is missing (packages xvfb, xdotool, x11-xserver-utils): "
                            "the window tests need them";
        server_ = std::make_unique<XServer>();
        ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
    }

    EnvVars Env(bool namedFrontend = true) const
    {
        EnvVars env = {{"PATH", "/usr/bin:/bin"},
                       {"HOME", scratch_.Temp("home")},
                       {"DISPLAY", server_->Display()},
                       {"ENVTUNE_DRIVES", "C=" + scratch_.Drive()},
                       {"ENVTUNE_READY_FD", "3"}};
        if (namedFrontend)
            env.emplace_back("ENVTUNE_FRONTEND", "sdl");
        return env;
    }

    // Starts the program and gives its window the keyboard; false (with a failure) otherwise.
    bool Start(const EnvVars& env)
    {
        program_ = std::make_unique<Background>(std::vector<std::string>{ENVTUNE_BINARY}, env, scratch_.Outside());
        if (!program_->WaitReady(30)) {
            ADD_FAILURE() << "no ready signal; standard error: " << program_->Err();
            return false;
        }
        EnvVars x = {{"DISPLAY", server_->Display()}};
        // Auto-repeat off: a slow machine must not turn one press into two.
        EXPECT_EQ(RunHelper({xset_, "r", "off"}, x), 0);
        std::string id;
        if (RunHelper({xdotool_, "search", "--sync", "--name", "^Envtune$"}, x, &id) != 0 || id.empty()) {
            ADD_FAILURE() << "no window titled Envtune";
            return false;
        }
        window_ = std::stoul(id);
        // No window manager: windowfocus, as windowactivate would need one.
        EXPECT_EQ(RunHelper({xdotool_, "windowfocus", "--sync", std::to_string(window_)}, x), 0);
        return true;
    }

    void Keys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> args = {xdotool_, "key", "--delay", "40"};
        args.insert(args.end(), keys.begin(), keys.end());
        EXPECT_EQ(RunHelper(args, {{"DISPLAY", server_->Display()}}), 0);
    }

    Scratch scratch_;
    std::string xdotool_, xset_;
    std::unique_ptr<XServer> server_;
    std::unique_ptr<Background> program_;
    unsigned long window_ = 0;
};

// The window's screenshot back as screen pixels: each must be a whole 2 x 2 block of one of the
// two palette colours, else the picture is not sharp.
bool ScreenFromWindowShot(const std::string& path, Framebuffer* screen, std::string* why)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return *why = "unreadable PNG", false;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
        return *why = "unreadable PNG", false;
    if (png.width != 1280 || png.height != 400)
        return *why = "size " + std::to_string(png.width) + " x " + std::to_string(png.height), false;
    auto sum = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 1280 + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    };
    int ink = -1, glass = -1;
    uint8_t* bits = screen->MutableBits();
    std::memset(bits, 0, Framebuffer::kStride * Framebuffer::kHeight);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            int c = sum(2 * x, 2 * y);
            if (sum(2 * x + 1, 2 * y) != c || sum(2 * x, 2 * y + 1) != c || sum(2 * x + 1, 2 * y + 1) != c)
                return *why = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is not a 2 x 2 block", false;
            if (glass < 0) glass = c;   // the top-left corner is background
            if (c != glass && ink < 0) ink = c;
            if (c != glass && c != ink)
                return *why = "a third colour at (" + std::to_string(x) + "," + std::to_string(y) + ")", false;
            if (c == ink)
                bits[y * Framebuffer::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    return true;
}

std::vector<fs::path> Shots(const std::string& folder)
{
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("envtune-", 0) == 0 && e.path().extension() == ".png")
            shots.push_back(e.path());
    return shots;
}

TEST_F(WindowRun, EditSaveAndScreenshotWithRealKeys)
{
    ASSERT_TRUE(Start(Env()));
    // The page length has the focus with its text selected: typing replaces it. Alt+T goes to
    // the top margin: SDL also sends a "t" as text for it, which must not be typed.
    Keys({"6", "6", "alt+t", "5", "F12", "F10"});
    Keys({"F3"});   // Yes
    int status = program_->Wait(30);
    ASSERT_EQ(status, 0) << program_->Err();

    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(66));
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);

    std::vector<fs::path> shots = Shots(scratch_.Outside());
    ASSERT_EQ(shots.size(), 1u) << "F12 writes one screenshot in the current folder";
    EXPECT_NE(program_->Err().find("screenshot written to " + shots[0].string()), std::string::npos)
        << "and says where: " << program_->Err();
    std::string lines = SavedLines(scratch_);
    EXPECT_EQ(program_->Err().rfind(lines), program_->Err().size() - lines.size())
        << "the files written, last: " << program_->Err();
    Framebuffer seen;
    std::string why;
    ASSERT_TRUE(ScreenFromWindowShot(shots[0], &seen, &why)) << why;

    // The same keys in the headless front end give the screen the window must have shown.
    std::string expectedShot = scratch_.Temp("expected.png");
    scratch_.Run("\"66\" A-t \"5\" shot=" + expectedShot + " Esc Esc Esc");
    Framebuffer expected;
    ASSERT_TRUE(LoadShot(expectedShot, &expected));
    int differ = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            differ += seen.Pixel(x, y) != expected.Pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels that differ from the headless screen";
    EXPECT_TRUE(FindText(seen, "Envtune", true)) << "the title bar";
    EXPECT_TRUE(FindText(seen, "66")) << "the typed page length";
}

TEST_F(WindowRun, ClosingTheWindowEndsWithoutSaving)
{
    ASSERT_TRUE(Start(Env()));
    Keys({"7", "0"});
    ASSERT_TRUE(AskWindowToClose(server_->Display(), window_));
    EXPECT_EQ(program_->Wait(30), 0) << program_->Err();
    EXPECT_EQ(NoteEnvOf(scratch_), "") << "nothing saved";
    EXPECT_FALSE(fs::exists(scratch_.Drive("envtune.cfg")));
}

// A save that failed decides the status however the run then ends: here the window closed at
// the "Sorry" box.
TEST_F(WindowRun, ClosingTheWindowAfterAFailedSaveEndsWithItsStatus)
{
    fs::remove_all(scratch_.Drive("_DAT"));
    ASSERT_TRUE(Start(Env()));
    // The screenshot is taken once the keys before it are: then the save has failed.
    Keys({"F10", "F3", "F12"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Shots(scratch_.Outside()).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(Shots(scratch_.Outside()).empty()) << program_->Err();
    ASSERT_TRUE(AskWindowToClose(server_->Display(), window_));
    EXPECT_EQ(program_->Wait(30), 5) << program_->Err();
    EXPECT_NE(program_->Err().find("envtune: could not write "), std::string::npos) << program_->Err();
}

TEST_F(WindowRun, DisplayPresentMeansTheWindowWithoutBeingAsked)
{
    ASSERT_TRUE(Start(Env(false)));
    Keys({"Escape"});   // nothing edited yet: the field leaves Esc to the dialog, which cancels
    EXPECT_EQ(program_->Wait(30), 0) << program_->Err();
    EXPECT_EQ(NoteEnvOf(scratch_), "");
}

// The icon the window shows the window manager (_NET_WM_ICON: width, height, then ARGB pixels)
// is the installed icon of that size.
TEST_F(WindowRun, TheWindowsIconIsTheInstalledIcon)
{
    std::string xprop = FindProgram("xprop");
    if (xprop.empty())
        GTEST_SKIP() << "xprop is missing (package x11-utils)";
    ASSERT_TRUE(Start(Env()));
    std::string out;
    ASSERT_EQ(RunHelper({xprop, "-id", std::to_string(window_), "-notype", "32c", "_NET_WM_ICON"},
                        {{"DISPLAY", server_->Display()}}, &out),
              0);
    Keys({"Escape"});
    EXPECT_EQ(program_->Wait(30), 0) << program_->Err();

    std::vector<uint32_t> seen;
    for (size_t at = out.find('='); at != std::string::npos && at + 1 < out.size(); at = out.find(',', at + 1))
        seen.push_back(static_cast<uint32_t>(std::stoul(out.substr(at + 1))));
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    std::string installed = std::string(ENVTUNE_SOURCE_DIR) + "/data/icons/hicolor/64x64/apps/envtune.png";
    ASSERT_TRUE(png_image_begin_read_from_file(&png, installed.c_str())) << installed;
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr));
    std::vector<uint32_t> want = {png.width, png.height};
    for (size_t i = 0; i < rgba.size(); i += 4)
        want.push_back(static_cast<uint32_t>(rgba[i + 3]) << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    ASSERT_EQ(seen.size(), want.size()) << out.substr(0, 200);
    size_t differ = 0;
    for (size_t i = 0; i < want.size(); ++i)
        differ += seen[i] != want[i];
    EXPECT_EQ(differ, 0u) << "values that differ from " << installed;
}

TEST_F(WindowRun, IdleWindowUsesNoCpu)
{
    ASSERT_TRUE(Start(Env()));
    double before = ProcessCpuSeconds(program_->Pid());
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    double after = ProcessCpuSeconds(program_->Pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ASSERT_GE(before, 0);
    double share = (after - before) / wall;
    RecordProperty("idle_cpu_percent", std::to_string(share * 100));
    EXPECT_LT(share, 0.01) << "an idle window used " << share * 100 << "% of a core";
}

}  // namespace
