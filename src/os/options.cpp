// Over getopt_long, which the C library of every target has (glibc, MinGW's, Emscripten's).
#include "os/options.h"

#include <getopt.h>

#include <cstring>
#include <memory>

namespace os {

std::vector<OptionStep> ReadOptions(const std::vector<std::string>& args, const std::string& shortOptions,
                                    const std::vector<LongOption>& longOptions, std::vector<std::string>* operands)
{
    // getopt_long permutes its argv and keeps its state in globals: it gets a copy, and optind 0
    // starts it afresh (glibc's full reset), so it can run more than once in a process.
    std::vector<std::unique_ptr<char[]>> copies;
    std::vector<char*> argv;
    for (const std::string& arg : args.empty() ? std::vector<std::string>{"envtune"} : args) {
        copies.push_back(std::make_unique<char[]>(arg.size() + 1));
        std::memcpy(copies.back().get(), arg.c_str(), arg.size() + 1);
        argv.push_back(copies.back().get());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;
    std::vector<option> table;
    for (const LongOption& o : longOptions)
        table.push_back({o.name, o.takesValue ? required_argument : no_argument, nullptr, o.code});
    table.push_back({nullptr, 0, nullptr, 0});
    const std::string letters = ":" + shortOptions;

    std::vector<OptionStep> steps;
    opterr = 0;
    optind = 0;
    for (int c; (c = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr)) != -1;) {
        // getopt_long steps past the option it read, so argv[optind - 1] holds it as written.
        const bool refused = c == '?' || c == ':';
        steps.push_back({c, optarg ? optarg : "", refused ? optopt : 0, argv[optind - 1] ? argv[optind - 1] : ""});
    }
    for (int i = optind; i < argc; ++i)
        operands->push_back(argv[i]);
    return steps;
}

}  // namespace os
