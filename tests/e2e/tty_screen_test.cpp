// The terminal view in GNU screen started with no configuration (-c /dev/null), as a new user
// meets it: no alternate screen, so what the program drew would stay after it. screen runs on a
// pseudo-terminal of this test's own, read all the time as a terminal would; the window's
// contents come from screen's own hardcopy.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e.h"
#include "support/temp_drive.h"
#include "support/x11_process.h"

namespace fs = std::filesystem;

namespace {

class TtyScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen_ = FindProgram("screen");
        if (screen_.empty())
            GTEST_SKIP() << "GNU screen is missing (package screen)";
        dir_ = scratch_.Temp("screens");
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::owner_all);
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            Screen({"-X", "quit"});
            stop_ = true;
            if (reader_.joinable())
                reader_.join();
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            close(master_);
        }
    }

    EnvVars Env() const { return {{"PATH", "/usr/bin:/bin"}, {"SCREENDIR", dir_}, {"HOME", scratch_.Temp("")}}; }

    // screen on a pty of cols x rows, its one window a shell that runs the program, records its
    // exit status and stays.
    void Start(int cols, int rows)
    {
        const std::string t = scratch_.Temp("");
        const std::string program = "ENVTUNE_FRONTEND=tty ENVTUNE_DRIVES=C=" + scratch_.Drive() +
                                    " ENVTUNE_READY_FD=3 " + ENVTUNE_BINARY + " 3>" + t + "ready; echo $? >" + t +
                                    "status; exec sleep 600";
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        std::vector<std::string> args = {screen_, "-U", "-c", "/dev/null", "-S", "envtune", "/bin/sh", "-c", program};
        std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
        for (const auto& [k, v] : Env())
            env.push_back(k + "=" + v);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            std::vector<char*> argv, envp;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            for (std::string& e : env)
                envp.push_back(e.data());
            envp.push_back(nullptr);
            if (chdir(scratch_.Outside().c_str()) != 0)
                _exit(127);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        ASSERT_GT(pid_, 0);
        // A terminal reads what it is sent: screen would block on a full pty otherwise.
        reader_ = std::thread([this] {
            char buf[65536];
            while (!stop_) {
                pollfd fd = {master_, POLLIN, 0};
                if (poll(&fd, 1, 50) > 0 && read(master_, buf, sizeof buf) <= 0)
                    return;
            }
        });
        ASSERT_TRUE(scratch_.WaitFile("ready", "ready\n")) << "no ready signal from the program in screen";
    }

    std::string Screen(const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {screen_, "-S", "envtune"};
        all.insert(all.end(), args.begin(), args.end());
        std::string out;
        RunHelper(all, Env(), &out);
        return out;
    }

    // The window's lines as screen holds them.
    std::vector<std::string> Hardcopy()
    {
        const std::string file = scratch_.Temp("hardcopy");
        fs::remove(file);
        Screen({"-X", "hardcopy", file});
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(file) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<std::string> lines;
        std::stringstream in(ReadHostFile(file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        return lines;
    }

    Scratch scratch_;
    std::string screen_, dir_;
    pid_t pid_ = -1;
    int master_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
};

// The picture is drawn, saved from, and gone after the end: the lines about the files start at
// the window's top-left corner and nothing of the picture stays.
TEST_F(TtyScreen, WithoutAnAlternateScreenThePictureGoesAtTheEnd)
{
    Start(330, 60);
    // screen's hardcopy keeps a character's low byte: a braille cell becomes its dots, the
    // blank cell U+2800 a zero byte, which every row of the picture has beside the dialog.
    auto braille = [](const std::vector<std::string>& lines) {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find('\0') != std::string::npos;
        return n;
    };
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::vector<std::string> lines;
    while (braille(lines = Hardcopy()) < 50 && std::chrono::steady_clock::now() < end) {
    }
    EXPECT_GE(braille(lines), 50) << "the picture in braille while the program runs";
    EXPECT_EQ(Screen({"-Q", "title"}).find("Gi="), std::string::npos) << "no kitty query became the title";

    Screen({"-X", "stuff", "\x1b[21~"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Screen({"-X", "stuff", "\x1bOR"});
    ASSERT_TRUE(scratch_.WaitFile("status", "0\n"));
    // screen may still be reading what the program wrote last.
    end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((lines = Hardcopy()).size() > 1 && lines[1].find("wrote") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "envtune: wrote " + scratch_.Drive("_DAT/note.env"));
    EXPECT_EQ(lines[1], "envtune: wrote " + scratch_.Drive("envtune.cfg"));
    EXPECT_EQ(braille(lines), 0) << "nothing of the picture stays";
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], "") << "line " << i;
}

}  // namespace
