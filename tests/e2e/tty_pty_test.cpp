// The terminal view on a pseudo-terminal whose other side is this test, playing the terminal:
// it answers the questions asked at start (or not, or late), reads back the kitty images the
// program sends and decodes them into the palmtop's screen, and types keys with the timing
// of a slow link.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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
    PtyRun(const EnvList& env, int cols, int rows)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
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

}  // namespace
