// The notification goes over libdbus, loaded with dlopen when there is something to show: the
// program links no D-Bus library, and a headless machine needs none installed.
#include "os/notify.h"

#include <dbus/dbus.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

#define ENVTUNE_DBUS_FUNCTIONS(X)                                                                                \
    X(dbus_error_init) X(dbus_error_free) X(dbus_error_is_set)                                                    \
    X(dbus_connection_open_private) X(dbus_bus_set_unique_name) X(dbus_connection_set_exit_on_disconnect)       \
    X(dbus_connection_close) X(dbus_connection_unref) X(dbus_connection_send_with_reply_and_block)              \
    X(dbus_connection_read_write) X(dbus_connection_pop_message) X(dbus_bus_add_match)                          \
    X(dbus_connection_get_unix_fd) X(dbus_connection_get_is_authenticated)                                       \
    X(dbus_message_new_method_call) X(dbus_message_unref) X(dbus_message_is_signal)                             \
    X(dbus_message_iter_init) X(dbus_message_iter_init_append) X(dbus_message_iter_append_basic)                \
    X(dbus_message_iter_open_container) X(dbus_message_iter_close_container) X(dbus_message_iter_get_arg_type)  \
    X(dbus_message_iter_recurse) X(dbus_message_iter_get_basic) X(dbus_message_iter_next)

struct DBusLibrary {
#define ENVTUNE_DBUS_FIELD(name) decltype(&::name) name = nullptr;
    ENVTUNE_DBUS_FUNCTIONS(ENVTUNE_DBUS_FIELD)
#undef ENVTUNE_DBUS_FIELD
};

// Loaded once, never unloaded: a helper process may use it after the program's end.
const DBusLibrary* LoadDBus(std::string* why)
{
    static DBusLibrary library;
    static std::string error;
    static const bool loaded = [] {
        void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = dlerror();
            return false;
        }
#define ENVTUNE_DBUS_LOAD(name)                                                           \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));            \
    if (!library.name) {                                                                  \
        error = "libdbus-1.so.3 has no " #name;                                           \
        return false;                                                                     \
    }
        ENVTUNE_DBUS_FUNCTIONS(ENVTUNE_DBUS_LOAD)
#undef ENVTUNE_DBUS_LOAD
        return true;
    }();
    *why = error;
    return loaded ? &library : nullptr;
}

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
// Everything the notice asks of the bus, at the program's end: a service that is slow to start
// or never answers must not hold the run up for long.
constexpr auto kNoticeTime = std::chrono::milliseconds(3000);
constexpr auto kActionWait = std::chrono::minutes(10);

// A connection whose socket a helper shares, held to the process's end (and so not a leak).
DBusConnection* keptForHelper = nullptr;

// One private connection and the calls the notice makes on it, all within one deadline. The
// error of the last call is kept for the caller to look at, and cleared before the next.
class Bus {
public:
    Bus(const DBusLibrary& dbus, std::chrono::steady_clock::time_point deadline) : d_(dbus), deadline_(deadline)
    {
        d_.dbus_error_init(&error_);
    }
    ~Bus()
    {
        d_.dbus_error_free(&error_);
        if (connection_) {
            d_.dbus_connection_close(connection_);
            d_.dbus_connection_unref(connection_);
        }
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Connects, and waits for the bus's part of the handshake and its Hello itself: the
    // library's own calls wait for a silent bus without end, and its registration 25 seconds.
    bool Open(const char* address)
    {
        connection_ = d_.dbus_connection_open_private(address, ClearedError());
        if (!connection_)
            return false;
        d_.dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        while (!d_.dbus_connection_get_is_authenticated(connection_)) {
            int left = MillisecondsLeft();
            if (left <= 0 || !d_.dbus_connection_read_write(connection_, left))
                return false;
        }
        DBusMessage* reply = Call(NewCall(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello"));
        if (!reply)
            return false;
        DBusMessageIter args;
        const char* name = nullptr;
        if (d_.dbus_message_iter_init(reply, &args) && d_.dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_STRING)
            d_.dbus_message_iter_get_basic(&args, &name);
        bool named = name && d_.dbus_bus_set_unique_name(connection_, name);
        d_.dbus_message_unref(reply);
        return named;
    }

    // The reply to a call made before the deadline, or null with the error kept.
    DBusMessage* Call(DBusMessage* call)
    {
        DBusError* error = ClearedError();
        if (!call)
            return nullptr;
        int left = MillisecondsLeft();
        DBusMessage* reply =
            left > 0 ? d_.dbus_connection_send_with_reply_and_block(connection_, call, left, error) : nullptr;
        d_.dbus_message_unref(call);
        return reply;
    }

    DBusMessage* NewCall(const char* service, const char* path, const char* interface, const char* method)
    {
        return d_.dbus_message_new_method_call(service, path, interface, method);
    }

    DBusConnection* Connection() const { return connection_; }
    // Leaves the connection open to the process's end, for a helper that shares its socket.
    void Release()
    {
        keptForHelper = connection_;
        connection_ = nullptr;
    }
    const DBusLibrary& Library() const { return d_; }
    // The helper waits longer than the notice's own calls.
    void ExtendDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

private:
    int MillisecondsLeft() const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    // The library refuses an error that is already set, and aborts the process over it.
    DBusError* ClearedError()
    {
        if (d_.dbus_error_is_set(&error_))
            d_.dbus_error_free(&error_);
        return &error_;
    }

    const DBusLibrary& d_;
    std::chrono::steady_clock::time_point deadline_;
    DBusError error_;
    DBusConnection* connection_ = nullptr;
};

// What the server offers; false when it cannot be asked (not there, failing to start, silent).
bool Capabilities(Bus& bus, std::vector<std::string>* caps)
{
    const DBusLibrary& d = bus.Library();
    DBusMessage* reply = bus.Call(bus.NewCall(kService, kPath, kService, "GetCapabilities"));
    if (!reply)
        return false;
    DBusMessageIter args, item;
    if (d.dbus_message_iter_init(reply, &args) && d.dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_ARRAY) {
        d.dbus_message_iter_recurse(&args, &item);
        for (; d.dbus_message_iter_get_arg_type(&item) == DBUS_TYPE_STRING; d.dbus_message_iter_next(&item)) {
            const char* cap = nullptr;
            d.dbus_message_iter_get_basic(&item, &cap);
            caps->emplace_back(cap ? cap : "");
        }
    }
    d.dbus_message_unref(reply);
    return true;
}

bool Has(const std::vector<std::string>& caps, const char* cap)
{
    for (const std::string& c : caps)
        if (c == cap)
            return true;
    return false;
}

// Servers that read markup in the body take & and < as its start.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

// The length of the well-formed UTF-8 character at the start of the bytes, 0 for none: no
// overlong form, no surrogate, nothing past U+10FFFF and none of the noncharacters that older
// libraries refuse.
size_t Utf8Length(const unsigned char* p, size_t n)
{
    if (p[0] < 0x80)
        return 1;
    size_t length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
    if (length == 0 || length > n || p[0] > 0xF4)
        return 0;
    uint32_t code = p[0] & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    bool bad = code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
               (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
    return bad ? 0 : length;
}

// The bus takes only valid UTF-8 and aborts the process over anything else: a byte that is not
// part of a character (a folder named in Latin-1) becomes U+FFFD.
std::string ValidUtf8(const std::string& text)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8Length(p + i, text.size() - i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

void AppendString(const DBusLibrary& d, DBusMessageIter* iter, const std::string& text)
{
    const std::string valid = ValidUtf8(text);
    const char* value = valid.c_str();
    d.dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value);
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
DBusMessage* NotifyCall(Bus& bus, const DesktopNotice& notice, bool markup, bool withAction)
{
    const DBusLibrary& d = bus.Library();
    DBusMessage* call = bus.NewCall(kService, kPath, kService, "Notify");
    if (!call)
        return nullptr;
    DBusMessageIter args, actions, hints, entry, variant;
    d.dbus_message_iter_init_append(call, &args);
    AppendString(d, &args, "Envtune");
    dbus_uint32_t replaces = 0;
    d.dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces);
    AppendString(d, &args, "envtune");
    AppendString(d, &args, notice.summary);
    AppendString(d, &args, markup ? Escaped(notice.body) : notice.body);
    d.dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions);
    if (withAction) {
        AppendString(d, &actions, "default");
        AppendString(d, &actions, "Open folder");
    }
    d.dbus_message_iter_close_container(&args, &actions);
    // The desktop entry lets the server show the program's name and icon as the menu has them.
    d.dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints);
    d.dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(d, &entry, "desktop-entry");
    d.dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    AppendString(d, &variant, "org.envtune.Envtune");
    d.dbus_message_iter_close_container(&entry, &variant);
    d.dbus_message_iter_close_container(&hints, &entry);
    d.dbus_message_iter_close_container(&args, &hints);
    dbus_int32_t expire = -1;   // the server's own time
    d.dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);
    return call;
}

dbus_uint32_t FirstUint(const DBusLibrary& d, DBusMessage* message)
{
    DBusMessageIter args;
    dbus_uint32_t value = 0;
    if (d.dbus_message_iter_init(message, &args) && d.dbus_message_iter_get_arg_type(&args) == DBUS_TYPE_UINT32)
        d.dbus_message_iter_get_basic(&args, &value);
    return value;
}

std::string FileUri(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            uri += static_cast<char>(c);
        else
            uri += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    return uri;
}

// The file manager shows the file in its folder; where none answers on the bus, xdg-open
// opens the folder.
void OpenFolder(Bus& bus, const std::string& file)
{
    const DBusLibrary& d = bus.Library();
    DBusMessage* call = bus.NewCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                    "org.freedesktop.FileManager1", "ShowItems");
    if (call) {
        DBusMessageIter args, uris;
        d.dbus_message_iter_init_append(call, &args);
        d.dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &uris);
        AppendString(d, &uris, FileUri(file));
        d.dbus_message_iter_close_container(&args, &uris);
        AppendString(d, &args, "");
    }
    if (DBusMessage* reply = bus.Call(call)) {
        d.dbus_message_unref(reply);
        return;
    }
    // Not waited for: xdg-open may become the file manager itself, which stays as long as its
    // window. It does not get the bus's socket, which would keep the helper on the bus.
    std::string folder = file.substr(0, file.rfind('/') + 1);
    char program[] = "xdg-open";
    char* argv[] = {program, folder.data(), nullptr};
    int socket = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Where the socket has a standard number, the file manager gets /dev/null there instead.
    if (d.dbus_connection_get_unix_fd(bus.Connection(), &socket) && socket < 3)
        posix_spawn_file_actions_addopen(&actions, socket, "/dev/null", O_RDWR, 0);
    else if (socket >= 0)
        posix_spawn_file_actions_addclose(&actions, socket);
    // What the program ignores or holds for its own sake (a file size limit) is not the file
    // manager's.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    posix_spawnp(&pid, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

// In the helper: the notice's signals until it is closed or its action taken.
void WaitForAction(Bus& bus, dbus_uint32_t id, const std::string& file)
{
    const DBusLibrary& d = bus.Library();
    const auto deadline = std::chrono::steady_clock::now() + kActionWait;
    while (std::chrono::steady_clock::now() < deadline && d.dbus_connection_read_write(bus.Connection(), 1000)) {
        while (DBusMessage* message = d.dbus_connection_pop_message(bus.Connection())) {
            bool invoked = d.dbus_message_is_signal(message, kService, "ActionInvoked");
            bool closed = d.dbus_message_is_signal(message, kService, "NotificationClosed");
            bool ours = (invoked || closed) && FirstUint(d, message) == id;
            d.dbus_message_unref(message);
            if (ours && invoked) {
                bus.ExtendDeadline(std::min(deadline, std::chrono::steady_clock::now() + kNoticeTime));
                OpenFolder(bus, file);
            }
            if (ours)
                return;
        }
    }
}

// fork copies only the calling thread: a lock another thread held then (a graphics driver's
// thread left behind the window) would stay taken in the helper, which could hang in its first
// call past any bound. So only a process of one thread offers the action.
bool OnlyThread()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    int threads = 0;
    while (const dirent* entry = readdir(tasks))
        threads += entry->d_name[0] != '.';
    closedir(tasks);
    return threads == 1;
}

// The helper outlives the program: its own session, no terminal, none of the program's files
// (a caller reading the program's output to its end must not wait for it). Twice forked, so
// nobody has to collect it.
void StayForAction(Bus& bus, dbus_uint32_t id, const std::string& file)
{
    pid_t child = fork();
    if (child < 0)
        return;
    if (child > 0) {
        waitpid(child, nullptr, 0);
        return;
    }
    if (fork() != 0)
        _exit(0);
    setsid();
    // The bus connection is the one file kept: the signals come to it. It has one of the
    // standard numbers where the program was started with that one closed.
    int socket = -1;
    if (!bus.Library().dbus_connection_get_unix_fd(bus.Connection(), &socket) || socket < 0)
        _exit(0);
    int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3 && null >= 0; ++fd)
        if (fd != socket)
            dup2(null, fd);
    if (socket > 3)
        close_range(3, static_cast<unsigned>(socket) - 1, 0);
    close_range(static_cast<unsigned>(std::max(socket + 1, 3)), ~0u, 0);
    WaitForAction(bus, id, file);
    _exit(0);
}

}  // namespace

bool ShowDesktopNotice(const DesktopNotice& notice)
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return false;
    std::string why;
    const DBusLibrary* dbus = LoadDBus(&why);
    if (!dbus)
        return false;
    Bus bus(*dbus, std::chrono::steady_clock::now() + kNoticeTime);
    std::vector<std::string> caps;
    if (!bus.Open(address) || !Capabilities(bus, &caps))
        return false;
    bool withAction = Has(caps, "actions") && !notice.showFile.empty() && OnlyThread();
    // Before the notice, so that a signal sent at once is not missed.
    if (withAction)
        dbus->dbus_bus_add_match(bus.Connection(), "type='signal',interface='org.freedesktop.Notifications'", nullptr);
    DBusMessage* reply = bus.Call(NotifyCall(bus, notice, Has(caps, "body-markup"), withAction));
    if (!reply)
        return false;
    dbus_uint32_t id = FirstUint(*dbus, reply);
    dbus->dbus_message_unref(reply);
    if (withAction) {
        StayForAction(bus, id, notice.showFile);
        bus.Release();   // closing it here could cut the helper's socket
    }
    return true;
}
