// Browse on a folder of N files: one filling of the file selector's lists, as Enter in its
// Directories list does it, against a loop of readdir and stat over the same folder. The table
// at the end gives each fill's median beside the baseline's median for the same N.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dialog/dialog.h"
#include "dialog/listops.h"
#include "filesel/filesel.h"
#include "filesel/filesel_steps.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "machine/dos_calls.h"
#include "machine/machine.h"

namespace {

constexpr int kSizes[] = {100, 1000, 10000};

// One host folder per N, made once for the run: note files and a few subdirectories, as a
// _DAT folder has them.
class Folders {
public:
    Folders()
    {
        char pattern[] = "/tmp/envtune-bench-XXXXXX";
        base_ = mkdtemp(pattern) ? pattern : "/tmp";
        for (int n : kSizes) {
            const std::string folder = Folder(n);
            std::filesystem::create_directories(folder);
            char name[32];
            for (int i = 0; i < n; ++i) {
                std::snprintf(name, sizeof name, i % 100 == 99 ? "D%06d" : "F%06d.NDB", i);
                if (i % 100 == 99)
                    mkdir((folder + "/" + name).c_str(), 0755);
                else
                    close(open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
            }
        }
    }
    ~Folders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(base_, ignored);
    }
    std::string Drive() const { return base_; }
    std::string Folder(int n) const { return base_ + "/N" + std::to_string(n); }

private:
    std::string base_;
};

const Folders& TheFolders()
{
    static Folders folders;
    return folders;
}

// What DOS leaves the program to look at: every name in the folder and its metadata.
void BM_ReaddirStat(benchmark::State& state)
{
    const std::string folder = TheFolders().Folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DIR* dir = opendir(folder.c_str());
        long seen = 0;
        while (dirent* d = readdir(dir)) {
            struct stat st;
            if (stat((folder + "/" + d->d_name).c_str(), &st) == 0)
                seen += st.st_mode & 1;
        }
        closedir(dir);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The selector shown on the folder, its lists filled again and drawn for every iteration.
void BM_BrowseFill(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Machine machine;
    InstallMachine(&machine);
    machine.DosDrives().MapDrive('C', TheFolders().Drive());
    ResetGraphState();
    ResetDisplayState();
    GraphicsInit(1);
    char dir[16];
    std::snprintf(dir, sizeof dir, "C:\\N%d", n);
    DosChangeDir(dir);
    FileSelectState fs{};
    fs.dialog = &FileSelectDialog;
    std::snprintf(fs.mask, sizeof fs.mask, "*.ndb");
    InitDialog(fs.dialog);
    ShowDialog(fs.dialog, 40, 15, "Browse");
    ChangeSelectorDir(&fs, dir, 1);
    for (auto _ : state)
        FillFileLists(&fs, fs.mask);
    if (ListGetCount(fs.dialog, FS_FILES) != n - n / 100)
        state.SkipWithError("the Files list does not hold every note file");
    CloseDialog(fs.dialog);
    InstallMachine(nullptr);
    state.SetItemsProcessed(state.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int n : kSizes)
        b->Arg(n);
    b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_ReaddirStat)->Apply(Sizes);
BENCHMARK(BM_BrowseFill)->Apply(Sizes);

// Keeps the medians of the repetitions, to print the ratios once everything has run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.aggregate_name == "median" || (r.run_type == Run::RT_Iteration && r.repetitions <= 1))
                medians_[r.run_name.str()] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %14s %14s %8s  %s\n", "N", "fill (us)", "readdir+stat", "ratio", "goal");
        for (int n : kSizes) {
            const std::string arg = "/" + std::to_string(n);
            const double fill = medians_["BM_BrowseFill" + arg], base = medians_["BM_ReaddirStat" + arg];
            if (fill > 0 && base > 0)
                std::printf("%-8d %14.1f %14.1f %8.2f  %s\n", n, fill, base, fill / base, fill / base <= 2 ? "<= 2" : "over 2");
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

// Repetitions and interleaving are on unless the command line says otherwise.
int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    args.insert(args.begin() + 1, {repetitions, interleave, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TheFolders();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
