// The window front end on SDL's dummy video driver: events pumped into the machine's keyboard,
// the picture as presented (read back through F12's screenshot), the ready signal, closing,
// and the clipboard bridge.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sdl/sdl_frontend.h"
#include "machine/devices/clipboard.h"
#include "machine/screen/framebuffer.h"
#include "machine/machine.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// A decoded picture, three bytes a pixel with no padding between rows. At checks no bounds, so
// tests assert the size first; its pointer is good only while the image lives.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
};

// Width and height are set before the pixels are decoded, so on failure they may be filled in
// although the picture is not usable; go by the result.
bool ReadPng(const std::string& path, Image* image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGB;
    image->w = static_cast<int>(png.width);
    image->h = static_cast<int>(png.height);
    image->rgb.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr) != 0;
}

// Only the press is made. SDL reports the character of a printable key in a separate text event,
// which a test must push itself.
SDL_Event KeyEvent(SDL_Keycode sym, uint16_t mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
}

// SDL copies the event into its queue, so the parameter may go out of scope. A result of 0 means
// that an event filter dropped it.
void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

class SdlWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads the driver from the process environment, while the machine gets its settings
        // from the map, so the name is put in both. This must come before the first window is
        // opened.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        vars_ = {{"SDL_VIDEODRIVER", "dummy"}};
        char pattern[] = "/tmp/envtune-sdl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        old_ = fs::current_path();
        // Screenshots go to the current folder, so each test gets an empty one of its own.
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        frontend_.reset();
        // Leave the folder before deleting it, or the process would stand in a directory that no
        // longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // The settings as the host hands them to the machine.
    void Set(const char* name, const char* value)
    {
        // Null removes the setting, so a loop over cases does not carry one case's value into the
        // next.
        if (value)
            vars_[name] = value;
        else
            vars_.erase(name);
    }
    // Settings must reach the machine before the front end is made. A front end still held in
    // frontend_ would be destroyed only after the new one exists, so tests that open several reset
    // it first.
    void Open()
    {
        std::string error;
        machine_->SetSettings(Settings(vars_));
        frontend_ = MakeSdlFrontend(*machine_, &error);
        ASSERT_TRUE(frontend_) << error;
    }

    // F12, then a key so that the wait returns; the screenshot is the picture as presented.
    Image Shoot()
    {
        Push(KeyEvent(SDLK_F12));
        Push(KeyEvent(SDLK_ESCAPE));
        // F12 gives the program no key; without the Escape behind it this call would not return.
        machine_->Keys().ReadKey();
        Image image;
        std::vector<fs::path> shots;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().extension() == ".png")
                shots.push_back(entry.path());
        EXPECT_EQ(shots.size(), 1u) << "F12 writes one PNG in the current folder";
        if (shots.size() == 1) {
            EXPECT_TRUE(ReadPng(shots[0], &image)) << shots[0];
            // Removed so that a second call in the same test again finds exactly one file.
            fs::remove(shots[0]);
        }
        return image;
    }

    // The front end's window: the only one, so the first id that names a window.
    static SDL_Window* TheWindow()
    {
        for (uint32_t id = 1; id < 100000; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }

    // Only changes the window. The picture is drawn at the new size during the next wait for a
    // key, so callers follow this with a key and a read.
    void Resize(int w, int h)
    {
        SDL_Window* window = TheWindow();
        ASSERT_NE(window, nullptr);
        SDL_SetWindowSize(window, w, h);
    }

    // Sets three dots on an otherwise blank screen: the two opposite corners show where the
    // picture begins and ends, and (100,50) shows the scaling in between. Nothing appears in the
    // window until the next wait.
    void DrawMarks()
    {
        Framebuffer& screen = machine_->Screen();
        screen.SetMode(6);
        screen.Color(1);
        screen.Rule(0);
        screen.Point(0, 0);
        screen.Point(639, 199);
        screen.Point(100, 50);
    }

    ScopedMachine machine_;
    std::map<std::string, std::string> vars_;
    std::unique_ptr<KeySource> frontend_;
    fs::path dir_, old_;
};

TEST_F(SdlWindow, WaitPumpsKeysIntoTheKeyboard)
{
    Open();
    EXPECT_EQ(machine_->Keys().Source(), frontend_.get()) << "the window is the keyboard's key source";
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "6");
    // The 6 takes two events but must arrive as one key: scan code 07h from the press and
    // character 36h from the text make 0736h. F10 and Alt+R have no text event and come from the
    // press alone.
    Push(KeyEvent(SDLK_6));
    Push(text);
    Push(KeyEvent(SDLK_F10));
    Push(KeyEvent(SDLK_r, KMOD_LALT));
    EXPECT_EQ(machine_->Keys().ReadKey(), 0x0736);
    EXPECT_EQ(machine_->Keys().ReadKey(), 0x4400);
    EXPECT_EQ(machine_->Keys().ReadKey(), 0x1300);
    EXPECT_FALSE(machine_->Keys().KeyWaiting()) << "nothing else arrived";
    Push(KeyEvent(SDLK_TAB));
    uint16_t key = 0;
    EXPECT_TRUE(machine_->Keys().KeyWaiting(&key)) << "the status call delivers what has arrived";
    EXPECT_EQ(key, 0x0F09);
    frontend_.reset();
    EXPECT_EQ(machine_->Keys().Source(), nullptr) << "a closed window is no key source";
}

// The dummy driver's display is 1024 x 768: the window opens at the largest scale that fits.
TEST_F(SdlWindow, OpensAtTheLargestScaleTheDisplayTakes)
{
    struct Case {
        const char* text;
        const char *scale, *pixels;
        int w, h;
    };
    // At scale 2 the picture would be 1280 wide, more than the display's 1024, so it falls to 1.
    // Tall pixels double the rows, 200 to 400; at scale 3 they would need 1920 x 1200, and at
    // scale 2 the width is again too much.
    const Case cases[] = {
        {"scale 2 is too wide: 1", "2", nullptr, 640, 200},
        {"scale 1", "1", nullptr, 640, 200},
        {"tall pixels at scale 1", "1", "tall", 640, 400},
        {"tall pixels at scale 3 come down to 1", "3", "tall", 640, 400},
    };
    for (const Case& c : cases) {
        Set("ENVTUNE_SCALE", c.scale);
        Set("ENVTUNE_PIXELS", c.pixels);
        Open();
        SDL_Window* window = TheWindow();
        ASSERT_NE(window, nullptr) << c.text;
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_STREQ(SDL_GetWindowTitle(window), "Envtune") << c.text;
        EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) << c.text;
        frontend_.reset();
    }
}

TEST_F(SdlWindow, PictureAtScaleTwoInTheLcdPalette)
{
    Open();
    DrawMarks();
    // Exactly twice 640 x 200, so there is no margin and shot coordinates are screen coordinates
    // times two.
    Resize(1280, 400);
    Image shot = Shoot();
    ASSERT_EQ(shot.w, 1280);
    ASSERT_EQ(shot.h, 400);
    const uint8_t* ink = shot.At(0, 0);
    // Column 2 belongs to screen pixel (1,0), the first one that is not drawn.
    const uint8_t* glass = shot.At(2, 0);
    EXPECT_LT(ink[0] + ink[1] + ink[2] + 200, glass[0] + glass[1] + glass[2]) << "ink is darker than the glass";
    EXPECT_NE(glass[1], glass[2]) << "the LCD palette is tinted, not grey";
    struct Px {
        const char* text;
        int x, y;
        bool ink;
    };
    // Screen pixel (x,y) covers columns 2x and 2x+1 and rows 2y and 2y+1. So (100,50) is 200 to
    // 201 by 100 to 101, and (639,199) ends at (1279,399); column 1277 already belongs to pixel
    // 638.
    const Px pixels[] = {
        {"pixel (0,0) covers 2 x 2", 1, 1, true},          {"its right neighbour is glass", 2, 1, false},
        {"the row below is glass", 1, 2, false},           {"pixel (100,50)", 200, 100, true},
        {"pixel (100,50) bottom right", 201, 101, true},   {"next to (100,50)", 202, 100, false},
        {"pixel (639,199)", 1279, 399, true},              {"left of it", 1277, 399, false},
    };
    for (const Px& p : pixels) {
        const uint8_t* c = shot.At(p.x, p.y);
        EXPECT_EQ(std::memcmp(c, p.ink ? ink : glass, 3), 0) << p.text;
    }
}

TEST_F(SdlWindow, ResizedWindowKeepsWholeScaleCentred)
{
    Open();
    DrawMarks();
    struct Case {
        const char* text;
        int w, h;
        int left, top, scale;
    };
    // The smaller of the two whole-number fits decides. For 1500 x 700 the height has room for 3
    // but the width only for 2, so the picture is 1280 x 400 with margins (1500 - 1280) / 2 = 110
    // and (700 - 400) / 2 = 150. For 2000 x 700 it is 1920 x 600, leaving 40 and 50.
    const Case cases[] = {
        {"wider and taller than scale 2", 1500, 700, 110, 150, 2},
        {"room for scale 3", 2000, 700, 40, 50, 3},
        {"back to the smallest", 640, 200, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Resize(c.w, c.h);
        Push(KeyEvent(SDLK_ESCAPE));
        machine_->Keys().ReadKey();
        // Resizing invalidates the window's surface, so it is fetched anew for each case, after
        // the wait has presented the picture.
        SDL_Surface* surface = SDL_GetWindowSurface(TheWindow());
        ASSERT_NE(surface, nullptr) << c.text;
        ASSERT_EQ(surface->w, c.w) << c.text;
        auto rgb = [&](int x, int y) {
            // The pitch is in bytes and may include padding; dividing by 4 turns it into pixels
            // and relies on a surface of 32 bits a pixel.
            uint32_t px = static_cast<uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x];
            uint8_t r, g, b;
            SDL_GetRGB(px, surface->format, &r, &g, &b);
            return r + g + b;
        };
        int s = c.scale, x0 = c.left, y0 = c.top;
        int ink = rgb(x0, y0), glass = rgb(x0 + s, y0);
        EXPECT_LT(ink + 200, glass) << c.text << ": pixel (0,0) at the picture's corner";
        EXPECT_EQ(rgb(x0 + s - 1, y0 + s - 1), ink) << c.text << ": a whole " << s << " x " << s << " block";
        EXPECT_EQ(rgb(x0 + 100 * s, y0 + 50 * s), ink) << c.text << ": pixel (100,50)";
        EXPECT_EQ(rgb(x0 + 640 * s - 1, y0 + 200 * s - 1), ink) << c.text << ": pixel (639,199)";
        // The smallest window has no margin to look at, and x0 - 1 would lie outside the surface.
        if (x0 > 0) {
            EXPECT_NE(rgb(x0 - 1, y0), ink) << c.text << ": margin left of the picture";
            EXPECT_NE(rgb(x0 - 1, y0), glass) << c.text << ": the margin is the bezel, not glass";
        }
    }
}

TEST_F(SdlWindow, SettingsShapeThePicture)
{
    struct Case {
        const char* text;
        const char *pixels, *palette;
        int w, h;
        int inkX, inkY, glassX, glassY;   // around screen pixel (100, 50)
        bool plain;
    };
    // With tall pixels screen row 50 becomes rows 100 and 101, so ink is looked for in the lower
    // of the two and glass in row 102, the first row of the next pixel.
    const Case cases[] = {
        {"square pixels", nullptr, nullptr, 640, 200, 100, 50, 100, 51, false},
        {"tall pixels are two rows high", "tall", nullptr, 640, 400, 100, 101, 100, 102, false},
        {"plain palette", nullptr, "plain", 640, 200, 100, 50, 101, 50, true},
    };
    Set("ENVTUNE_SCALE", "1");
    for (const Case& c : cases) {
        Set("ENVTUNE_PIXELS", c.pixels);
        Set("ENVTUNE_PALETTE", c.palette);
        Open();
        DrawMarks();
        Image shot = Shoot();
        // Closed before the size checks, so the next case starts with no window open.
        frontend_.reset();
        ASSERT_EQ(shot.w, c.w) << c.text;
        ASSERT_EQ(shot.h, c.h) << c.text;
        const uint8_t* ink = shot.At(c.inkX, c.inkY);
        const uint8_t* glass = shot.At(c.glassX, c.glassY);
        EXPECT_LT(ink[0] + 100, glass[0]) << c.text;
        if (c.plain) {
            EXPECT_EQ(ink[0] + ink[1] + ink[2], 0) << c.text << ": black ink";
            EXPECT_EQ(glass[0] + glass[1] + glass[2], 3 * 255) << c.text << ": on white";
        }
    }
}

TEST_F(SdlWindow, BadSettingIsRefusedByName)
{
    Set("ENVTUNE_PALETTE", "amber");
    std::string error;
    machine_->SetSettings(Settings(vars_));
    // Called directly because Open asserts success. A refusal gives no front end, an error naming
    // the setting, and a keyboard with no source.
    std::unique_ptr<KeySource> frontend = MakeSdlFrontend(*machine_, &error);
    EXPECT_FALSE(frontend);
    EXPECT_NE(error.find("ENVTUNE_PALETTE"), std::string::npos) << error;
    EXPECT_EQ(machine_->Keys().Source(), nullptr);
}

TEST_F(SdlWindow, ReadySignalAfterTheFirstPresent)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The front end is told the pipe's write end as a decimal number.
    Set("ENVTUNE_READY_FD", std::to_string(fds[1]).c_str());
    Open();
    char buf[16] = {};
    // Without this the reads that expect nothing would block, as the pipe's write end is still
    // open.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    EXPECT_LT(read(fds[0], buf, sizeof buf), 1) << "nothing before the program waits";
    Push(KeyEvent(SDLK_ESCAPE));
    machine_->Keys().ReadKey();
    // The six bytes of "ready" and its newline; the zeroed buffer ends the string for the
    // comparison below.
    EXPECT_EQ(read(fds[0], buf, sizeof buf), 6);
    EXPECT_STREQ(buf, "ready\n");
    Push(KeyEvent(SDLK_ESCAPE));
    machine_->Keys().ReadKey();
    EXPECT_LT(read(fds[0], buf, sizeof buf), 1) << "only once";
    close(fds[0]);
    close(fds[1]);
}

TEST_F(SdlWindow, ClosingEndsTheProgramWithStatusZero)
{
    // Runs in a child process. Status 7 is reached only if the wait returns instead of ending the
    // program, so it tells a close that was ignored from a proper one.
    EXPECT_EXIT(
        {
            Open();
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            machine_->Keys().ReadKey();
            std::exit(7);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SdlWindow, ClipboardReachesTheHost)
{
    Open();
    ClipboardService* clip = machine_->Clipboard();
    ASSERT_NE(clip, nullptr);
    // A field's copy: 4701h, 4703h, 4705h, 4709h, 4706h, 4702h.
    const char text[] = "caf\x82 66";
    ASSERT_EQ(clip->Open(), CLIP_OK);
    ASSERT_EQ(clip->Owner("IhEdit"), CLIP_OK);
    clip->Format("TEXT");
    // The length leaves out the terminator: seven bytes here, which become eight in UTF-8 because
    // code page 437's 82h turns into C3h A9h.
    clip->Write(text, static_cast<uint16_t>(std::strlen(text)));
    clip->EndClip();
    clip->Close();
    // SDL allocates the string it returns, and the caller must release it with SDL_free.
    std::unique_ptr<char, decltype(&SDL_free)> host(SDL_GetClipboardText(), SDL_free);
    EXPECT_STREQ(host.get(), "caf\xc3\xa9 66") << "the host gets UTF-8";

    // Text copied elsewhere: 4701h, 4708h, 470Ah, 4702h.
    ASSERT_EQ(SDL_SetClipboardText("M\xc3\xbcller\n"), 0);
    uint16_t handle = 0, length = 0;
    char dest[32] = {};
    ASSERT_EQ(clip->Open(), CLIP_OK);
    // ReadSize comes first: it gives both the handle and the length that ReadData needs.
    ASSERT_EQ(clip->ReadSize("TEXT", &handle, &length), CLIP_OK);
    clip->ReadData(handle, 0, dest, length);
    clip->Close();
    // Eight bytes of UTF-8 come back as six: the two for the umlaut become 81h, and the newline at
    // the end is dropped.
    EXPECT_EQ(std::string(dest, length), "M\x81ller") << "the field gets code page 437, one line";

    // The clipboard service belongs to the machine and outlives the window, so it must not keep a
    // pointer to the closed front end.
    frontend_.reset();
    EXPECT_EQ(clip->Host(), nullptr) << "a closed window leaves the clipboard to the machine";
}

}  // namespace
