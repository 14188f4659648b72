// The window: one SDL window, a renderer and a 640x200 texture, pumped only while the
// program waits for a key, so the process sleeps in SDL_WaitEvent when nobody types.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "frontend/sdl/sdl_clipboard.h"
#include "frontend/sdl/sdl_frontend.h"
#include "frontend/sdl/sdl_icon.h"
#include "frontend/sdl/sdl_keys.h"
#include "frontend/sdl/sdl_module.h"
#include "frontend/sdl/sdl_picture.h"
#include "frontend/sdl/sdl_settings.h"
#include "machine/devices/clipboard.h"
#include "machine/notes/host_notes.h"
#include "machine/screen/framebuffer.h"
#include "machine/machine.h"
#include "machine/screen/png.h"
#include "frontend/ready_signal.h"
#include "frontend/screen_changes.h"
#include "os/file.h"
#include "os/folder.h"
#include "os/process.h"
#include "os/streams.h"
#include "os/user.h"

namespace {

// Only the display servers the environment names are tried: with a display that refuses us,
// SDL would go on to the console's screen or wait on drivers that cannot work here. A system
// with a desktop of its own (Windows) has its one driver, whatever DISPLAY says.
void LimitVideoDrivers(const Settings& settings)
{
    const char* driver = settings.Environment("SDL_VIDEODRIVER");
    if ((driver && *driver) || os::HasDesktop())
        return;
    const char* x11 = settings.Environment("DISPLAY");
    const char* wayland = settings.Environment("WAYLAND_DISPLAY");
    std::string list;
    if (wayland && *wayland)
        list = "wayland";
    if (x11 && *x11)
        list += list.empty() ? "x11" : ",x11";
    if (!list.empty())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, list.c_str());
}

// A display server under load now and then turns a connection away that it took a moment
// before; a few short tries tell a busy server from one that is not there.
bool InitVideo(const Settings& settings)
{
    LimitVideoDrivers(settings);
    for (int tries = 1; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; ++tries) {
        if (tries == 5)
            return false;
        SDL_Delay(100);
    }
    return true;
}


struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

uint32_t Argb(Rgb c) { return 0xFF000000u | c.r << 16 | c.g << 8 | c.b; }

class SdlFrontend;
SdlFrontend* live = nullptr;   // the one window, for the exit path
void ShutdownLive();

class SdlFrontend final : public KeySource {
public:
    SdlFrontend(Machine& machine, const SdlSettings& settings)
        : machine_(machine), settings_(settings), palette_(PaletteFor(settings)),
          converter_(Argb(palette_.on), Argb(palette_.off))
    {
    }
    ~SdlFrontend() override { Shutdown(); }

    bool Open(std::string* error);
    void Shutdown();
    void WaitKey() override;
    void PollKeys() override;

private:
    void Handle(const SDL_Event& event);
    void Drain();
    void TakePendingShot();
    void Present(bool force);
    void Render();
    void Screenshot();
    void SignalReady();

    Machine& machine_;
    SdlSettings settings_;
    Palette palette_;
    PictureConverter converter_;
    bool sdlUp_ = false;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    SdlKeyTranslator translator_;
    SdlClipboardHost clipboardHost_;
    std::vector<uint16_t> keys_;
    ScreenChanges changes_;
    bool stale_ = true;   // the window lost its picture (exposed, resized)
    bool readySent_ = false;
    bool shotPending_ = false;
    bool titled_ = false;   // the title tells of a screenshot
};

void ShutdownLive()
{
    if (live)
        live->Shutdown();
}

bool SdlFrontend::Open(std::string* error)
{
    // Ctrl+C in the starting shell should end the program as it ends any other, not queue a
    // quit event that only a waiting program would see.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The display's probe has started the video already, and the window takes it over.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !InitVideo(machine_.GetSettings())) {
        *error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    sdlUp_ = true;
    live = this;
    static bool registered = false;
    if (!registered) {
        std::atexit(ShutdownLive);
        registered = true;
    }
    int rowHeight = settings_.tallPixels ? 2 : 1;
    int scale = settings_.scale;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        while (scale > 1 && (Framebuffer::kWidth * scale > usable.w || Framebuffer::kHeight * rowHeight * scale > usable.h))
            --scale;
    window_.reset(SDL_CreateWindow("Envtune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   Framebuffer::kWidth * scale, Framebuffer::kHeight * rowHeight * scale,
                                   SDL_WINDOW_RESIZABLE));
    if (window_)
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
    if (renderer_)
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         Framebuffer::kWidth, Framebuffer::kHeight));
    if (!texture_) {
        *error = std::string("cannot open the window: ") + SDL_GetError();
        Shutdown();
        return false;
    }
    SDL_SetWindowMinimumSize(window_.get(), Framebuffer::kWidth, Framebuffer::kHeight * rowHeight);
    if (SDL_Surface* icon = MakeWindowIcon()) {
        SDL_SetWindowIcon(window_.get(), icon);
        SDL_FreeSurface(icon);
    }
    SDL_StartTextInput();
    if (ClipboardService* clipboard = machine_.Clipboard())
        clipboard->SetHost(&clipboardHost_);
    machine_.Keys().SetSource(this);
    return true;
}

void SdlFrontend::Shutdown()
{
    if (machine_.Keys().Source() == this)
        machine_.Keys().SetSource(nullptr);
    if (ClipboardService* clipboard = machine_.Clipboard(); clipboard && clipboard->Host() == &clipboardHost_)
        clipboard->SetHost(nullptr);
    texture_.reset();
    renderer_.reset();
    window_.reset();
    if (sdlUp_) {
        SDL_Quit();
        sdlUp_ = false;
    }
    if (live == this)
        live = nullptr;
}

void SdlFrontend::WaitKey()
{
    Present(false);
    TakePendingShot();
    SignalReady();
    while (machine_.Keys().Empty()) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            std::fprintf(stderr, "envtune: the window stopped: %s\n", SDL_GetError());
            std::exit(HostRunStatus(0));
        }
        Handle(event);
        Drain();
        Present(false);
        if (machine_.Keys().Empty())
            TakePendingShot();
    }
}

void SdlFrontend::PollKeys()
{
    Drain();
    Present(false);
}

// Events after F12 stay queued until the program has taken the keys before it, so the
// screenshot shows what those keys made of the screen.
void SdlFrontend::Drain()
{
    SDL_Event event;
    while (!shotPending_ && SDL_PollEvent(&event))
        Handle(event);
}

void SdlFrontend::TakePendingShot()
{
    if (!shotPending_)
        return;
    shotPending_ = false;
    Screenshot();
}

void SdlFrontend::Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // Nothing is pending outside the question's Yes, so closing ends without saving; a save
        // that failed before still decides the status.
        std::exit(HostRunStatus(0));
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            std::exit(HostRunStatus(0));
        stale_ = true;
        return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        changes_.Forget();   // the texture's content is gone with the device
        return;
    case SDL_KEYDOWN:
        if (titled_ && event.key.keysym.sym != SDLK_F12) {
            SDL_SetWindowTitle(window_.get(), "Envtune");
            titled_ = false;
        }
        if (event.key.keysym.sym == SDLK_F12) {
            if (!event.key.repeat)
                shotPending_ = true;
            return;
        }
        break;
    default:
        break;
    }
    keys_.clear();
    translator_.Translate(event, &keys_);
    for (uint16_t key : keys_)
        machine_.Keys().Push(key);
}

void SdlFrontend::Present(bool force)
{
    const Framebuffer& screen = machine_.Screen();
    const bool changed = changes_.Pending(screen);
    if (!changed && !stale_ && !force)
        return;
    if (changed) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), nullptr, &pixels, &pitch) != 0)
            return;
        converter_.Convert(screen.Bits(), pixels, pitch);
        SDL_UnlockTexture(texture_.get());
        changes_.Shown(screen);
    }
    Render();
    SDL_RenderPresent(renderer_.get());
    stale_ = false;
}

void SdlFrontend::Render()
{
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    PictureRect pic = FitPicture(w, h, settings_.tallPixels);
    SDL_SetRenderDrawColor(renderer_.get(), palette_.surround.r, palette_.surround.g, palette_.surround.b, 0xFF);
    SDL_RenderClear(renderer_.get());
    SDL_Rect dst{pic.x, pic.y, pic.w, pic.h};
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
}

// The picture as the window shows it (its scale, pixel shape and palette, without the
// margin), in the current host folder under a name that does not overwrite an older one.
void SdlFrontend::Screenshot()
{
    Present(true);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    PictureRect pic = FitPicture(w, h, settings_.tallPixels);
    SDL_Rect src{pic.x < 0 ? 0 : pic.x, pic.y < 0 ? 0 : pic.y, pic.w < w ? pic.w : w, pic.h < h ? pic.h : h};
    Render();   // the back buffer's content is undefined after a present
    std::vector<uint8_t> rgb(static_cast<size_t>(src.w) * src.h * 3);
    bool read = SDL_RenderReadPixels(renderer_.get(), &src, SDL_PIXELFORMAT_RGB24, rgb.data(), src.w * 3) == 0;
    SDL_RenderPresent(renderer_.get());
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    // Started from a terminal, the screenshot lands where the person is; started from a menu,
    // the current folder is one nobody chose (the program's own, or a folder they cannot write):
    // the pictures folder then.
    std::string base = os::IsTerminal(2) ? std::string() : PicturesFolder();
    if (base.empty())
        base = os::CurrentFolder();
    if (base.empty())
        base.push_back('.');
    base.append("/envtune-").append(stamp);
    std::string path = base;
    path.append(".png");
    os::FileInfo taken;
    for (int n = 2; os::PathInfo(path, false, &taken) == 0; ++n)
        path.assign(base).append("-").append(std::to_string(n)).append(".png");
    std::string error = path + ": the window's picture cannot be read";
    // The window's title says it too, until the next key: standard error may be a log.
    std::string said;
    if (read && WriteRgbPng(path, src.w, src.h, rgb.data(), &error)) {
        said = "screenshot written to " + ShownPath(path);
        // Started from the menu, nobody reads that line: the notice at the end says it again.
        HostNote(NoteKind::Desktop, "screenshot written to ", path);
    } else {
        said = "no screenshot: " + error;
    }
    std::fprintf(stderr, "envtune: %s\n", said.c_str());
    SDL_SetWindowTitle(window_.get(), ("Envtune: " + said).c_str());
    titled_ = true;
}

void SdlFrontend::SignalReady() { SignalReadyOnce(machine_.GetSettings(), &readySent_); }

}  // namespace

bool SdlDisplayAvailable(const Settings& settings, std::string* why)
{
    *why = "no display is named (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER)";
    if (!SdlDisplayNamed(settings))
        return false;
    *why = "SDL finds no screen on it";
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return SDL_GetNumVideoDisplays() > 0;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!InitVideo(settings)) {
        *why = SDL_GetError();
        return false;
    }
    // Video stays started for the window, so that the display is opened once.
    if (SDL_GetNumVideoDisplays() > 0)
        return true;
    SDL_Quit();
    return false;
}

std::unique_ptr<KeySource> MakeSdlFrontend(Machine& machine, std::string* error)
{
    SdlSettings settings;
    if (!ReadSdlSettings(machine.GetSettings(), &settings, error))
        return nullptr;
    auto frontend = std::make_unique<SdlFrontend>(machine, settings);
    if (!frontend->Open(error))
        return nullptr;
    return frontend;
}
