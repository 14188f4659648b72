// The exit statuses the code knows are the ones README's table gives, no more and no fewer.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "machine/settings/exit_status.h"

namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<int> Numbers(const std::string& text, const std::regex& pattern)
{
    std::set<int> numbers;
    // Takes the first group of each match; the set drops repeats and ignores their order.
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m)
        numbers.insert(std::stoi((*m)[1]));
    return numbers;
}

TEST(ExitStatus, TheEnumerationIsReadmesTable)
{
    const std::string readme = Read(ENVTUNE_SOURCE_DIR "/README.md");
    const size_t start = readme.find("\n## Exit statuses\n");
    ASSERT_NE(start, std::string::npos);
    // Searching from start + 1 steps over this section's own heading. If no other follows, the
    // length is larger than the text and substr stops at its end.
    const std::string table = readme.substr(start, readme.find("\n## ", start + 1) - start);
    const std::set<int> documented = Numbers(table, std::regex(R"(\n\| (\d+) \|)"));
    // An entry counts when its number is followed by a comma.
    const std::set<int> coded =
        Numbers(Read(ENVTUNE_SOURCE_DIR "/src/machine/settings/exit_status.h"), std::regex(R"(= (\d+),)"));
    EXPECT_EQ(coded, documented);
}

}  // namespace
