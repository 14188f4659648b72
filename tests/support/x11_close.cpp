#include "support/x11_close.h"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace {

// libX11 is loaded at run time: the tests link no X library of their own.
struct Xlib {
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    template <typename F>
    F Get(const char* name) const
    {
        return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    }
    ~Xlib()
    {
        if (handle)
            dlclose(handle);
    }
};

}  // namespace

bool AskWindowToClose(const std::string& display, unsigned long window)
{
    Xlib x;
    auto open = x.Get<Display* (*)(const char*)>("XOpenDisplay");
    auto atom = x.Get<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
    auto send = x.Get<Status (*)(Display*, Window, Bool, long, XEvent*)>("XSendEvent");
    auto sync = x.Get<int (*)(Display*, Bool)>("XSync");
    auto close = x.Get<int (*)(Display*)>("XCloseDisplay");
    if (!open || !atom || !send || !sync || !close)
        return false;
    Display* d = open(display.c_str());
    if (!d)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status ok = send(d, window, False, NoEventMask, &event);
    sync(d, False);
    close(d);
    return ok != 0;
}
#else
// Without the X11 headers there is no window to ask (and the window tests skip).
bool AskWindowToClose(const std::string&, unsigned long) { return false; }
#endif
