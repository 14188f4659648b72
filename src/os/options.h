// The command line read the GNU way: options and other arguments in any order, long options by
// any prefix that names one, "--" ending the options.
#pragma once
#include <string>
#include <vector>

namespace os {

struct LongOption {
    const char* name;
    bool takesValue;
    int code;   // what its steps carry
};

// One option as read.
struct OptionStep {
    int code;              // the option's code or letter; '?' refused, ':' missing its value
    std::string value;     // the option's value
    int refused;           // for '?' and ':': the code or letter of the option, 0 for an unknown long one
    std::string written;   // the argument that held the option, as written
};

// The options of args (args[0] is the program's name) in order; the arguments that are not
// options go to *operands. shortOptions lists the letters of the flags.
std::vector<OptionStep> ReadOptions(const std::vector<std::string>& args, const std::string& shortOptions,
                                    const std::vector<LongOption>& longOptions, std::vector<std::string>* operands);

}  // namespace os
