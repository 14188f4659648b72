// The terminal view on a pseudo-terminal whose other side is this test, playing the terminal:
// it answers the questions asked at start (or not, or late), reads back the kitty images the
// program sends and decodes them into the palmtop's screen, and types keys with the timing
// of a slow link.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program on the slave side of a pty of cols x rows cells.
class PtyRun {
public:
    // pxW and pxH: the window's pixels as the terminal tells the kernel (0: not told).
    PtyRun(const EnvList& env, int cols, int rows, int pxW = 0, int pxH = 0)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_xpixel = static_cast<unsigned short>(pxW);
        ws.ws_ypixel = static_cast<unsigned short>(pxH);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            dup2(ready[1], 3);
            std::vector<std::string> strings;
            for (const auto& [k, v] : env)
                strings.push_back(k + "=" + v);
            std::vector<char*> envp;
            for (std::string& s : strings)
                envp.push_back(s.data());
            envp.push_back(nullptr);
            char* argv[] = {const_cast<char*>(ENVTUNE_BINARY), nullptr};
            execve(ENVTUNE_BINARY, argv, envp.data());
            _exit(127);
        }
        close(ready[1]);
        ready_ = ready[0];
    }
    ~PtyRun()
    {
        if (pid_ > 0 && status_ == -2) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0)
            close(master_);
        if (ready_ >= 0)
            close(ready_);
    }

    // Called with everything the program wrote so far, after each read; may write back.
    std::function<void(PtyRun&)> answer;

    void Write(const std::string& bytes)
    {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "cannot write to the pty";
    }
    const std::string& Output() const { return out_; }
    // The window takes a new size; the kernel tells the program with SIGWINCH.
    void Resize(int cols, int rows, int pxW = 0, int pxH = 0)
    {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_xpixel = static_cast<unsigned short>(pxW);
        ws.ws_ypixel = static_cast<unsigned short>(pxH);
        if (ioctl(master_, TIOCSWINSZ, &ws) != 0)
            ADD_FAILURE() << "cannot resize the pty";
    }
    pid_t Pid() const { return pid_; }

    // Reads what comes for the time; false once the program has gone.
    bool Pump(int ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        do {
            pollfd fd = {master_, POLLIN, 0};
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (poll(&fd, 1, left > 0 ? left : 0) > 0) {
                char buf[65536];
                ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0)
                    return false;
                out_.append(buf, static_cast<size_t>(n));
                if (answer)
                    answer(*this);
            }
        } while (Clock::now() < end);
        return true;
    }

    // Reads until something came and then nothing for quietMs, at most 15 s.
    void PumpUntilQuiet(int quietMs)
    {
        const size_t before = out_.size();
        auto end = Clock::now() + std::chrono::seconds(15);
        size_t seen = out_.size();
        while (Clock::now() < end) {
            if (!Pump(quietMs))
                return;
            if (out_.size() == seen && seen > before)
                return;
            seen = out_.size();
        }
    }

    bool WaitReady(int seconds)
    {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            pollfd fd = {ready_, POLLIN, 0};
            if (poll(&fd, 1, 0) > 0) {
                char buf[16];
                if (read(ready_, buf, sizeof buf) > 0)
                    return true;
            }
            if (!Pump(20))
                return false;
        }
        return false;
    }

    // The exit status; -1 for a signal, -2 when still running after the time.
    int Wait(int seconds)
    {
        auto end = Clock::now() + std::chrono::seconds(seconds);
        while (status_ == -2 && Clock::now() < end) {
            int s = 0;
            if (waitpid(pid_, &s, WNOHANG) == pid_)
                status_ = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
            else
                Pump(20);
        }
        // What it wrote just before it ended is still in the terminal's buffer.
        for (size_t seen = ~size_t{0}; status_ != -2 && seen != out_.size();) {
            seen = out_.size();
            if (!Pump(0))
                break;
        }
        return status_;
    }


private:
    pid_t pid_ = -1;
    int master_ = -1, ready_ = -1;
    int status_ = -2;
    std::string out_;
};

// Answers the start-up questions as a terminal would, once the device attributes are asked.
std::function<void(PtyRun&)> AnswerWith(const std::string& replies)
{
    return [replies, sent = false](PtyRun& run) mutable {
        if (!sent && run.Output().find("\x1b[c") != std::string::npos) {
            sent = true;
            run.Write(replies);
        }
    };
}

std::string Base64Decode(const std::string& in)
{
    std::string out;
    int bits = 0, value = 0;
    for (char c : in) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* p = c ? std::strchr(digits, c) : nullptr;
        if (!p)
            continue;
        value = value << 6 | static_cast<int>(p - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>(value >> bits & 0xFF));
        }
    }
    return out;
}

// What a kitty terminal shows after the bytes: the images placed at the cursor and their
// pixel offsets, later ones over earlier ones. Pixels no image covered stay -1.
struct Canvas {
    int w, h;
    std::vector<int> rgb;   // 0xRRGGBB or -1
};

bool DrawKitty(const std::string& bytes, int cols, int rows, int cellW, int cellH, Canvas* canvas, std::string* why)
{
    canvas->w = cols * cellW;
    canvas->h = rows * cellH;
    canvas->rgb.assign(static_cast<size_t>(canvas->w) * canvas->h, -1);
    int row = 0, col = 0;
    std::map<std::string, std::string> first;
    std::string data;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\x1b[") == 0) {
            size_t end = bytes.find_first_of("HABCDJKmlhrst", i + 2);
            if (end != std::string::npos && bytes[end] == 'H' &&
                std::sscanf(bytes.c_str() + i + 2, "%d;%d", &row, &col) == 2) {
                --row;
                --col;
            }
            continue;
        }
        if (bytes.compare(i, 3, "\x1b_G") != 0)
            continue;
        size_t end = bytes.find("\x1b\\", i);
        if (end == std::string::npos)
            return *why = "an unfinished graphics command", false;
        std::string cmd = bytes.substr(i + 3, end - i - 3);
        i = end + 1;
        size_t semi = cmd.find(';');
        std::string control = cmd.substr(0, semi), payload = semi == std::string::npos ? "" : cmd.substr(semi + 1);
        std::map<std::string, std::string> keys;
        for (size_t at = 0; at < control.size();) {
            size_t comma = control.find(',', at);
            std::string kv = control.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            size_t eq = kv.find('=');
            if (eq != std::string::npos)
                keys[kv.substr(0, eq)] = kv.substr(eq + 1);
            at = comma == std::string::npos ? control.size() : comma + 1;
        }
        if (keys.count("a") && (keys["a"] == "d" || keys["a"] == "q"))
            continue;   // a deletion (the image that follows takes its place), or the query
        if (keys.count("a")) {
            first = keys;
            data.clear();
            first["row"] = std::to_string(row);
            first["col"] = std::to_string(col);
        }
        data += payload;
        if (keys["m"] == "1")
            continue;
        if (first["a"] != "T" || first["f"] != "24" || first["o"] != "z")
            return *why = "not a deflated 24-bit image: " + control, false;
        const int w = std::stoi(first["s"]), h = std::stoi(first["v"]);
        std::string packed = Base64Decode(data), rgb(static_cast<size_t>(w) * h * 3, '\0');
        uLongf size = static_cast<uLongf>(rgb.size());
        if (uncompress(reinterpret_cast<Bytef*>(rgb.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                       static_cast<uLong>(packed.size())) != Z_OK ||
            size != rgb.size())
            return *why = "image data that does not inflate to its size", false;
        const int x0 = std::stoi(first["col"]) * cellW + std::stoi(first["X"]);
        const int y0 = std::stoi(first["row"]) * cellH + std::stoi(first["Y"]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (x0 + x >= canvas->w || y0 + y >= canvas->h)
                    return *why = "an image past the terminal's edge", false;
                const auto* p = reinterpret_cast<const uint8_t*>(&rgb[(static_cast<size_t>(y) * w + x) * 3]);
                canvas->rgb[static_cast<size_t>(y0 + y) * canvas->w + x0 + x] = p[0] << 16 | p[1] << 8 | p[2];
            }
    }
    return true;
}

// The picture on the canvas back as screen pixels: the images must make one rectangle of 640 x
// 200 square blocks, each of the glass or the ink colour.
bool ScreenFromCanvas(const Canvas& c, Framebuffer* screen, int* scale, std::string* why)
{
    int x1 = c.w, y1 = c.h, x2 = -1, y2 = -1;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.rgb[static_cast<size_t>(y) * c.w + x] >= 0) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    if (x2 < 0)
        return *why = "no image", false;
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    *scale = w / 640;
    if (w != 640 * *scale || h != 200 * *scale || *scale < 1)
        return *why = "a picture of " + std::to_string(w) + " x " + std::to_string(h), false;
    std::memset(screen->MutableBits(), 0, Framebuffer::kStride * Framebuffer::kHeight);
    const int s = *scale;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            const int v = c.rgb[static_cast<size_t>(y1 + y * s) * c.w + x1 + x * s];
            for (int dy = 0; dy < s; ++dy)
                for (int dx = 0; dx < s; ++dx)
                    if (c.rgb[static_cast<size_t>(y1 + y * s + dy) * c.w + x1 + x * s + dx] != v)
                        return *why = "screen pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is no square", false;
            if (v == 0x232A26)
                screen->MutableBits()[y * Framebuffer::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            else if (v != 0xA7B396)
                return *why = "a colour of neither glass nor ink", false;
        }
    return true;
}

class TtyPty : public ::testing::Test {
protected:
    EnvList Env(const EnvList& extra = {}) const
    {
        EnvList env = {{"PATH", "/usr/bin:/bin"},
                       {"HOME", scratch_.Temp("")},
                       {"TERM", "xterm-256color"},
                       {"LC_ALL", "C.UTF-8"},
                       {"ENVTUNE_FRONTEND", "tty"},
                       {"ENVTUNE_DRIVES", "C=" + scratch_.Drive()},
                       {"ENVTUNE_READY_FD", "3"}};
        for (const auto& [k, v] : extra) {
            bool replaced = false;
            for (auto& [ek, ev] : env)
                if (ek == k)
                    ev = v, replaced = true;
            if (!replaced)
                env.emplace_back(k, v);
        }
        return env;
    }


    // Pumps until the kitty images since `from` show the expected screen.
    bool KittyShows(PtyRun& run, const Framebuffer& expected, std::string* why, int* scale)
    {
        auto end = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < end) {
            run.Pump(50);
            Canvas canvas;
            Framebuffer seen;
            if (DrawKitty(run.Output(), 200, 60, 10, 20, &canvas, why) && ScreenFromCanvas(canvas, &seen, scale, why)) {
                int n = PixelsDiffering(seen, expected);
                if (n == 0)
                    return true;
                *why = std::to_string(n) + " pixels differ";
            }
        }
        return false;
    }

    Scratch scratch_;
};

const char kKittyAnswers[] = "\x1b_Gi=31;OK\x1b\\\x1b[4;1200;2000t\x1b[6;20;10t\x1b[?62;22c";

// A kitty terminal of 200 x 60 cells of 10 x 20 pixels: the largest whole scale is 3 (the last
// row stays free), and what the images show is the headless screen, before and after keys.
TEST_F(TtyPty, KittyImagesShowTheScreen)
{
    PtyRun run(Env(), 200, 60);
    run.answer = AnswerWith(kKittyAnswers);
    ASSERT_TRUE(run.WaitReady(30)) << run.Output().substr(0, 200);
    std::string why;
    int scale = 0;
    EXPECT_TRUE(KittyShows(run, scratch_.Shot(""), &why, &scale)) << why;
    EXPECT_EQ(scale, 3);
    const size_t frame = run.Output().size();

    run.Write("66\x1bt5");
    EXPECT_TRUE(KittyShows(run, scratch_.Shot("\"66\" A-t \"5\""), &why, &scale)) << why;
    const size_t keys = run.Output().size() - frame;
    std::printf("kitty, scale 3: %zu bytes for the first frame, %zu for four keys\n", frame, keys);
    EXPECT_LT(keys, frame) << "only the bands that changed are sent again";

    run.Write("\x1b[21~\x1bOR");   // F10, then F3: Yes
    EXPECT_EQ(run.Wait(30), 0);
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(66));
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
}

// The way of drawing by what the terminal answers, and by name; the byte counts are the cost
// of a full screen and of one key in each.
TEST_F(TtyPty, TheAnswersChooseTheWayOfDrawing)
{
    struct Case {
        const char* text;
        const char* graphics;
        std::string answers;
        const char* mark;   // what the picture's bytes begin with
    };
    const Case cases[] = {
        {"kitty answers OK", "auto", kKittyAnswers, "\x1b_G"},
        {"sixel in the attributes", "auto", "\x1b[?2;0;4096;4096S\x1b[6;20;10t\x1b[?63;1;4c", "\x1bP0;1;0q"},
        {"a VT220 without graphics", "auto", "\x1b[?62;1;6c", "\xe2\xa0"},
        {"braille by name asks nothing", "braille", "", "\xe2\xa0"},
        {"sixel by name", "sixel", "\x1b[6;20;10t\x1b[?62c", "\x1bP0;1;0q"},
    };
    for (const Case& c : cases) {
        PtyRun run(Env({{"ENVTUNE_TTY_GRAPHICS", c.graphics}}), 330, 60);
        run.answer = AnswerWith(c.answers);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        run.Pump(100);
        const size_t frame = run.Output().size();
        EXPECT_NE(run.Output().find(c.mark), std::string::npos) << c.text;
        EXPECT_EQ(run.Output().find("\x1b[c") != std::string::npos, std::string(c.graphics) != "braille")
            << c.text << ": the attributes are asked unless braille is named";
        run.Write("7");
        run.PumpUntilQuiet(300);
        const size_t key = run.Output().size() - frame;
        std::printf("%s: %zu bytes for the first frame, %zu for a key\n", c.text, frame, key);
        EXPECT_GT(key, 0u) << c.text;
        EXPECT_LT(key * 4, frame) << c.text << ": a key redraws a small part";
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// A terminal that never answers gets braille after a short wait, and its answers arriving
// late type nothing into the field.
TEST_F(TtyPty, NoAnswerMeansBrailleAndLateAnswersTypeNothing)
{
    PtyRun run(Env(), 330, 60);
    auto start = Clock::now();
    ASSERT_TRUE(run.WaitReady(30));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(waited, 3000) << "the view does not hang on a silent terminal";
    run.Pump(100);
    EXPECT_NE(run.Output().find("\xe2\xa0"), std::string::npos) << "braille";
    run.Write(std::string(kKittyAnswers) + "\x1b[?2;0;1000;1000S");
    run.Pump(300);
    run.Write("\x1b[21~");
    run.Pump(300);
    run.Write("\x1bOR");
    EXPECT_EQ(run.Wait(30), 0);
    EXPECT_EQ(NoteEnvOf(scratch_), DefaultNoteEnv()) << "the late answers changed no field";
}

// Over a slow link the bytes of F10 come 150 ms apart: one key while each is within ESCDELAY
// of the one before; with the short default the sequence falls apart.
TEST_F(TtyPty, EscapeDelayHoldsSlowSequencesTogether)
{
    struct Case {
        const char* text;
        const char* escdelay;
        bool saved;
    };
    const Case cases[] = {{"ESCDELAY=400", "400", true}, {"the default", "", false}};
    for (const Case& c : cases) {
        Scratch scratch;
        EnvList env = Env({{"ENVTUNE_TTY_GRAPHICS", "braille"}, {"ESCDELAY", c.escdelay},
                           {"ENVTUNE_DRIVES", "C=" + scratch.Drive()}});
        PtyRun run(env, 330, 60);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        for (char b : std::string("\x1b[21~")) {
            run.Write(std::string(1, b));
            run.Pump(150);
        }
        run.Write("\x1bOR");   // F3: Yes, when the question is there
        run.Pump(300);
        run.Write("\x1b\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
        EXPECT_EQ(NoteEnvOf(scratch) == DefaultNoteEnv(), c.saved) << c.text;
    }
}

// The Linux console has neither the braille font nor the width: one line says what to do, and
// the program stops before it starts; braille asked for by name still runs.
TEST_F(TtyPty, LinuxConsoleSaysWhatToDoInstead)
{
    {
        PtyRun run(Env({{"TERM", "linux"}}), 240, 67);
        run.answer = AnswerWith("\x1b[?6c");
        EXPECT_EQ(run.Wait(30), 2);
        const std::string& out = run.Output();
        size_t line = out.find("envtune: ");
        ASSERT_NE(line, std::string::npos) << out;
        std::string message = out.substr(line, out.find('\n', line) - line);
        EXPECT_NE(message.find("Linux console"), std::string::npos) << message;
        EXPECT_NE(message.find("terminal emulator"), std::string::npos) << message;
        EXPECT_NE(message.find("SSH"), std::string::npos) << message;
        EXPECT_EQ(NoteEnvOf(scratch_), "");
    }
    PtyRun run(Env({{"TERM", "linux"}, {"ENVTUNE_TTY_GRAPHICS", "braille"}}), 330, 60);
    EXPECT_TRUE(run.WaitReady(30)) << "braille by name runs on the console";
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

// metaSendsEscape (saved, then set) and bracketed paste are put back on every way out: the
// last word the terminal hears turns them back.
TEST_F(TtyPty, TerminalModesArePutBackOnEveryWayOut)
{
    struct Case {
        const char* text;
        int sig;   // 0: Esc Esc, a normal end
    };
    const Case cases[] = {{"a normal end", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const Case& c : cases) {
        PtyRun run(Env(), 330, 60);
        run.answer = AnswerWith("\x1b[?62c");
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        if (c.sig)
            kill(run.Pid(), c.sig);
        else
            run.Write("\x1b\x1b");
        run.Wait(30);
        run.Pump(100);
        const std::string& out = run.Output();
        for (auto [on, off] : {std::pair<const char*, const char*>{"\x1b[?1036s\x1b[?1036h", "\x1b[?1036r"},
                               {"\x1b[?2004h", "\x1b[?2004l"}}) {
            size_t set = out.rfind(on), reset = out.rfind(off);
            ASSERT_NE(set, std::string::npos) << c.text << ": turned on at start";
            EXPECT_TRUE(reset != std::string::npos && reset > set) << c.text << ": put back at the end";
        }
    }
}

TEST_F(TtyPty, UnusableSettingsStopBeforeTheStart)
{
    struct Case {
        const char* text;
        EnvList env;
        const char* names;
    };
    const Case cases[] = {
        {"an unknown way of drawing", {{"ENVTUNE_TTY_GRAPHICS", "ascii"}}, "ENVTUNE_TTY_GRAPHICS"},
        {"an unknown palette", {{"ENVTUNE_PALETTE", "amber"}}, "ENVTUNE_PALETTE"},
        {"kitty by name without a cell size", {{"ENVTUNE_TTY_GRAPHICS", "kitty"}}, "pixels"},
    };
    for (const Case& c : cases) {
        PtyRun run(Env(c.env), 330, 60);
        run.answer = AnswerWith("\x1b[?62c");
        EXPECT_EQ(run.Wait(30), 2) << c.text;
        EXPECT_NE(run.Output().find(c.names), std::string::npos) << c.text << ": " << run.Output();
    }
}

// A sixel terminal as xterm and foot are: its largest image is its text area as it is when
// asked. Every round of questions (each ends with the device attributes) is answered.
struct SixelTerminal {
    int areaW = 0, areaH = 0;
    size_t asked = 0;   // rounds answered
    std::function<void(PtyRun&)> Answer()
    {
        return [this](PtyRun& run) {
            size_t rounds = 0;
            for (size_t at = run.Output().find("\x1b[c"); at != std::string::npos; at = run.Output().find("\x1b[c", at + 1))
                ++rounds;
            for (; asked < rounds; ++asked)
                run.Write("\x1b[?2;0;" + std::to_string(areaW) + ";" + std::to_string(areaH) + "S\x1b[?63;1;4c");
        };
    }
};

// The raster width of the last sixel image sent since `from`; 0 when none came.
int LastSixelWidth(const std::string& out, size_t from)
{
    size_t at = out.rfind("\x1bP0;1;0q\"1;1;");
    if (at == std::string::npos || at < from)
        return 0;
    return std::atoi(out.c_str() + at + 13);
}

// xterm as a VT340 opens at 80 x 24 cells of 6 x 13 pixels, too small for the picture; the
// message names pixels, and the size it names is one that works. Enlarged, the program asks
// the terminal again and draws; enlarged further, it takes the larger scale.
TEST_F(TtyPty, ASixelTerminalTooSmallAtStartIsMendedByEnlarging)
{
    SixelTerminal term{480, 312};
    PtyRun run(Env(), 80, 24, 484, 316);
    run.answer = term.Answer();
    ASSERT_TRUE(run.WaitReady(30)) << run.Output().substr(0, 200);
    run.Pump(100);
    EXPECT_NE(run.Output().find("needs 642 x 221 pixels"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("this window has 480 x 312"), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find("characters"), std::string::npos) << "pixels, not characters";
    EXPECT_EQ(LastSixelWidth(run.Output(), 0), 0) << "no picture yet";
    run.Write("7");   // typed meanwhile, not lost

    struct Step {
        const char* text;
        int cols, rows;
        int width;   // of the whole picture's image: 640 x scale and the padding to the cell's edge
    };
    const Step steps[] = {{"exactly the size named", 107, 17, 641}, {"a window grown to 230 x 45", 230, 45, 1282}};
    for (const Step& st : steps) {
        const size_t from = run.Output().size(), rounds = term.asked;
        term.areaW = st.cols * 6;
        term.areaH = st.rows * 13;
        run.Resize(st.cols, st.rows, term.areaW + 4, term.areaH + 4);
        auto end = Clock::now() + std::chrono::seconds(15);
        while (LastSixelWidth(run.Output(), from) == 0 && Clock::now() < end)
            run.Pump(50);
        EXPECT_GT(term.asked, rounds) << st.text << ": asked again";
        EXPECT_EQ(LastSixelWidth(run.Output(), from), st.width) << st.text;
        EXPECT_EQ(run.Output().find("needs", from), std::string::npos) << st.text;
    }
    run.Write("\x1b[21~");
    run.Pump(300);
    run.Write("\x1bOR");
    EXPECT_EQ(run.Wait(30), 0);
    std::string want = DefaultNoteEnv();
    want.replace(80, 2, Int16(7));
    EXPECT_EQ(NoteEnvOf(scratch_), want) << "the key typed while too small";
}

// A kitty terminal that tells its cell size only when asked (not the kernel): after the font
// is made smaller, twice the cells in the same pixels, the answers asked again keep scale 3.
TEST_F(TtyPty, ANewFontsCellsAreAskedAgain)
{
    std::string answers = kKittyAnswers;
    size_t answered = 0;
    PtyRun run(Env(), 200, 60);
    run.answer = [&](PtyRun& r) {
        size_t rounds = 0;
        for (size_t at = r.Output().find("\x1b[c"); at != std::string::npos; at = r.Output().find("\x1b[c", at + 1))
            ++rounds;
        for (; answered < rounds; ++answered)
            r.Write(answers);
    };
    ASSERT_TRUE(run.WaitReady(30));
    run.Pump(100);
    const size_t from = run.Output().size();
    answers = "\x1b[4;1200;2000t\x1b[6;10;5t\x1b[?62;22c";
    run.Resize(400, 120);
    auto width = [&] {
        size_t at = run.Output().rfind(",s=");
        return at == std::string::npos || at < from ? 0 : std::atoi(run.Output().c_str() + at + 3);
    };
    auto end = Clock::now() + std::chrono::seconds(15);
    while (width() == 0 && Clock::now() < end)
        run.Pump(50);
    EXPECT_EQ(width(), 1920) << "640 x 3";
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

// A window that holds the picture while the terminal's largest image does not (xterm with a
// small maxGraphicSize): the message names that limit.
TEST_F(TtyPty, ASmallImageLimitIsNamed)
{
    PtyRun run(Env(), 200, 40, 1204, 524);
    run.answer = AnswerWith("\x1b[?2;0;600;400S\x1b[?63;4c");
    ASSERT_TRUE(run.WaitReady(30));
    run.Pump(100);
    EXPECT_NE(run.Output().find("images of 644 x 204 pixels"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("takes 600 x 400 at most"), std::string::npos) << run.Output();
    EXPECT_NE(run.Output().find("maxGraphicSize"), std::string::npos) << run.Output();
    run.Write("\x1b\x1b");
    EXPECT_EQ(run.Wait(30), 0);
}

// tmux and GNU screen take the kitty query for a title of their own and keep it: through a
// multiplexer it is not sent, and the other questions still are.
TEST_F(TtyPty, NoKittyQueryThroughAMultiplexer)
{
    struct Case {
        const char* text;
        EnvList env;
        bool kittyAsked;
    };
    const Case cases[] = {
        {"a terminal of its own", {}, true},
        {"TMUX", {{"TMUX", "/tmp/tmux-1000/default,4242,0"}}, false},
        {"STY", {{"STY", "4242.pts-1.host"}}, false},
        {"TERM of screen", {{"TERM", "screen.xterm-256color"}}, false},
        {"TERM of tmux", {{"TERM", "tmux-256color"}}, false},
    };
    for (const Case& c : cases) {
        PtyRun run(Env(c.env), 330, 60);
        run.answer = AnswerWith("\x1b[?62;22c");
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        EXPECT_EQ(run.Output().find("\x1b_G") != std::string::npos, c.kittyAsked) << c.text;
        EXPECT_NE(run.Output().find("\x1b[?2;1;0S"), std::string::npos) << c.text;
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// Through a multiplexer xterm's 8-bit meta keys come as characters: Alt+Shift+T as U+00D4,
// which the palmtop cannot show, is Alt+T, and the 5 goes to the top margin.
TEST_F(TtyPty, MetaCharactersThroughAMultiplexerAreAlt)
{
    PtyRun run(Env({{"TERM", "screen"}, {"ENVTUNE_TTY_GRAPHICS", "braille"}}), 330, 60);
    ASSERT_TRUE(run.WaitReady(30));
    run.Write("\xc3\x94"
              "5");
    run.Pump(300);
    run.Write("\x1b[21~");
    run.Pump(300);
    run.Write("\x1bOR");
    EXPECT_EQ(run.Wait(30), 0);
    std::string want = DefaultNoteEnv();
    want.replace(82, 2, Int16(5));
    EXPECT_EQ(NoteEnvOf(scratch_), want);
}

// What a terminal without an alternate screen keeps (GNU screen by default): the bytes applied
// to a grid of cells, with cursor moves, clears and text; everything else is ignored.
struct PlainScreen {
    int cols, rows, cx = 0, cy = 0;
    std::vector<std::string> cells;
    PlainScreen(int c, int r) : cols(c), rows(r), cells(static_cast<size_t>(c * r), " ") {}

    void Apply(const std::string& b)
    {
        for (size_t i = 0; i < b.size();) {
            const auto c = static_cast<uint8_t>(b[i]);
            if (c == 0x1b && i + 1 < b.size() && (b[i + 1] == '_' || b[i + 1] == 'P' || b[i + 1] == ']')) {
                size_t st = b.find("\x1b\\", i + 2), bel = b[i + 1] == ']' ? b.find('\x07', i + 2) : std::string::npos;
                i = std::min(st == std::string::npos ? b.size() : st + 2, bel == std::string::npos ? b.size() : bel + 1);
            } else if (c == 0x1b && i + 1 < b.size() && b[i + 1] == '[') {
                size_t f = i + 2;
                while (f < b.size() && !(b[f] >= 0x40 && b[f] <= 0x7e))
                    ++f;
                const std::string params = b.substr(i + 2, f - i - 2);
                if (f < b.size() && b[f] == 'H') {
                    int r = 1, col = 1;
                    std::sscanf(params.c_str(), "%d;%d", &r, &col);
                    cy = std::clamp(r - 1, 0, rows - 1);
                    cx = std::clamp(col - 1, 0, cols - 1);
                } else if (f < b.size() && b[f] == 'J' && params == "2") {
                    cells.assign(cells.size(), " ");
                }
                i = f + 1;
            } else if (c == 0x1b) {
                i += 2;
            } else if (c == '\r') {
                cx = 0, ++i;
            } else if (c == '\n') {
                cy = std::min(cy + 1, rows - 1), ++i;
            } else if (c < 0x20) {
                ++i;
            } else {
                const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                if (cx < cols)
                    cells[static_cast<size_t>(cy * cols + cx)] = b.substr(i, n);
                cx = std::min(cx + 1, cols);
                i += n;
            }
        }
    }
    std::string Row(int r) const
    {
        std::string s;
        for (int c = 0; c < cols; ++c)
            s += cells[static_cast<size_t>(r * cols + c)];
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
};

// The program clears its picture before it leaves, so a terminal that ignores the alternate
// screen is left blank, with the lines about the files written from its top-left corner.
TEST_F(TtyPty, ThePictureIsClearedBeforeTheProgramLeaves)
{
    struct Case {
        const char* text;
        EnvList env;
    };
    const Case cases[] = {{"braille", {{"ENVTUNE_TTY_GRAPHICS", "braille"}, {"COLORTERM", "truecolor"}}},
                          {"kitty", {}}};
    for (const Case& c : cases) {
        Scratch scratch;
        EnvList env = Env(c.env);
        for (auto& [k, v] : env)
            if (k == "ENVTUNE_DRIVES")
                v = "C=" + scratch.Drive();
        PtyRun run(env, 330, 60, 3300, 1200);
        run.answer = AnswerWith(kKittyAnswers);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        run.Pump(200);
        run.Write("\x1b[21~");
        run.Pump(300);
        run.Write("\x1bOR");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
        run.Pump(100);
        PlainScreen screen(330, 60);
        screen.Apply(run.Output());
        EXPECT_EQ(screen.Row(0), "envtune: wrote " + scratch.Drive("_DAT/note.env")) << c.text;
        EXPECT_EQ(screen.Row(1), "envtune: wrote " + scratch.Drive("envtune.cfg")) << c.text;
        for (int r = 2; r < 60; ++r)
            EXPECT_EQ(screen.Row(r), "") << c.text << ": row " << r;
    }
}

// Braille in the palette's ink on its glass where the terminal says it takes colours, the
// nearest of 256 where TERM says only those, the terminal's own elsewhere; a key still
// redraws only what changed.
TEST_F(TtyPty, BrailleInThePalettesColours)
{
    struct Case {
        const char* text;
        EnvList env;
        const char* colours;   // what comes before the cells; empty: no colour at all
    };
    const Case cases[] = {
        {"truecolor, lcd", {{"COLORTERM", "truecolor"}}, "\x1b[38;2;35;42;38m\x1b[48;2;167;179;150m"},
        {"24bit, plain", {{"COLORTERM", "24bit"}, {"ENVTUNE_PALETTE", "plain"}}, "\x1b[38;2;0;0;0m\x1b[48;2;255;255;255m"},
        {"256 colours, lcd", {{"TERM", "xterm-256color"}}, "\x1b[38;5;235m\x1b[48;5;144m"},
        {"nothing known", {{"TERM", "xterm"}}, ""},
    };
    for (const Case& c : cases) {
        EnvList env = c.env;
        env.emplace_back("ENVTUNE_TTY_GRAPHICS", "braille");
        PtyRun run(Env(env), 330, 60);
        ASSERT_TRUE(run.WaitReady(30)) << c.text;
        run.Pump(100);
        const std::string& out = run.Output();
        if (*c.colours) {
            EXPECT_NE(out.find(std::string(c.colours) + "\x1b["), std::string::npos) << c.text;
        } else {
            for (const char* sgr : {"\x1b[38;2;", "\x1b[38;5;", "\x1b[48;2;", "\x1b[48;5;"})
                EXPECT_EQ(out.find(sgr), std::string::npos) << c.text;
        }
        const size_t frame = out.size();
        run.Write("7");
        run.PumpUntilQuiet(300);
        const size_t key = run.Output().size() - frame;
        EXPECT_GT(key, 0u) << c.text;
        EXPECT_LT(key * 20, frame) << c.text << ": a key redraws a small part";
        if (*c.colours) {
            EXPECT_EQ(run.Output().find(c.colours, frame), frame) << c.text << ": the colours come first";
        }
        run.Write("\x1b\x1b");
        EXPECT_EQ(run.Wait(30), 0) << c.text;
    }
}

// TERM=dumb (an Emacs shell buffer, an IDE console) shows escape sequences as litter: not one is
// sent, one line says what to use instead, and the program stops with status 2.
TEST_F(TtyPty, ADumbTerminalGetsOneLineAndNoEscape)
{
    for (const char* graphics : {"auto", "braille", "sixel"}) {
        PtyRun run(Env({{"TERM", "dumb"}, {"ENVTUNE_TTY_GRAPHICS", graphics}}), 80, 24);
        EXPECT_EQ(run.Wait(30), 2) << graphics;
        run.Pump(100);
        const std::string& out = run.Output();
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << graphics << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << graphics << ": " << out;
        EXPECT_EQ(out.rfind("envtune: ", 0), 0u) << graphics << ": " << out;
        EXPECT_NE(out.find("TERM=dumb"), std::string::npos) << graphics << ": " << out;
        EXPECT_NE(out.find("terminal emulator"), std::string::npos) << graphics << ": " << out;
        EXPECT_EQ(NoteEnvOf(scratch_), "") << graphics;
    }
}

}  // namespace

