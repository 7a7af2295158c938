// The command line's conventions: `--version` names the build, and every subcommand's `--help`
// gives each argument one line and ends with examples that use only those arguments.

#include "engine/audio/Fft.h"
#include "player/Session.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace player {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ValueOf(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    return "(missing)";
}

TEST(CommandLine, VersionNamesTheBuildsConfiguration) {
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({"--version"}, out, err, STORYBOOK_ASSETS), kExitPassed) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("storybook ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find_first_of("0123456789"), std::string::npos) << lines[0];
    EXPECT_EQ(ValueOf(lines, "spectrum backend"), engine::FftBackendName(engine::DefaultFftBackend()));
    EXPECT_EQ(ValueOf(lines, "renderer").rfind("OpenGL ES 3", 0), 0u) << out.str();
    EXPECT_EQ(ValueOf(lines, "sanitizers") == "none", !kSanitized) << out.str();
    EXPECT_TRUE(err.str().empty()) << err.str();
}

struct HelpCase {
    const char* subcommand;
    std::vector<std::string> arguments; // each must have a line of its own
};

class SubcommandHelp : public testing::TestWithParam<HelpCase> {};

TEST_P(SubcommandHelp, OneLineAnArgumentAndExamplesThatUseThem) {
    const HelpCase& c = GetParam();
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({c.subcommand, "--help"}, out, err, STORYBOOK_ASSETS), kExitPassed) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    std::set<std::string> named; // every option the help lists
    std::vector<std::string> examples;
    bool inExamples = false;
    for (const std::string& line : lines) {
        if (line == "Examples:") {
            inExamples = true;
            continue;
        }
        if (inExamples) {
            if (line.rfind("  storybook ", 0) == 0) examples.push_back(line.substr(2));
            continue;
        }
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.rfind("--", 0) == 0) named.insert(first.substr(0, first.find_first_of(",=")));
    }
    for (const std::string& argument : c.arguments) {
        int found = 0;
        for (const std::string& line : lines) {
            std::istringstream words(line);
            std::string first;
            words >> first;
            if (first != argument && first.rfind(argument + " ", 0) != 0) continue;
            ++found;
            // The description shares the line: a gap after the name and its type, then words.
            const std::size_t gap = line.find("  ", line.find(argument) + argument.size());
            EXPECT_TRUE(gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos)
                << line;
        }
        EXPECT_EQ(found, 1) << argument << " in\n" << out.str();
    }
    ASSERT_FALSE(examples.empty()) << out.str();
    for (const std::string& example : examples) {
        EXPECT_EQ(example.rfind(std::string("storybook ") + c.subcommand, 0), 0u) << example;
        std::istringstream words(example);
        for (std::string word; words >> word;)
            if (word.rfind("--", 0) == 0) {
                EXPECT_TRUE(named.count(word)) << word << " in " << example;
            }
    }
}

// Whatever subcommands the command line grows: each one the top help lists has its examples, and
// every argument line of its help carries its description.
TEST(CommandLine, EverySubcommandTheHelpListsHasExamples) {
    std::ostringstream top, topErr;
    ASSERT_EQ(RunCommandLine({"--help"}, top, topErr, STORYBOOK_ASSETS), kExitPassed) << topErr.str();
    std::vector<std::string> subcommands;
    bool listing = false;
    for (const std::string& line : Lines(top.str())) {
        if (line == "Subcommands:") {
            listing = true;
            continue;
        }
        if (listing && line.rfind("  ", 0) != 0) break;
        if (listing) subcommands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    ASSERT_GE(subcommands.size(), 5u) << top.str();
    for (const std::string& sub : subcommands) {
        std::ostringstream out, err;
        ASSERT_EQ(RunCommandLine({sub, "--help"}, out, err, STORYBOOK_ASSETS), kExitPassed)
            << sub << err.str();
        bool arguments = false, examples = false;
        for (const std::string& line : Lines(out.str())) {
            if (line == "Positionals:" || line == "Options:") {
                arguments = true;
                continue;
            }
            if (line.empty()) arguments = false;
            if (line.rfind("  storybook " + sub, 0) == 0) examples = true;
            if (!arguments) continue;
            const std::size_t name = line.find_first_not_of(' ');
            const std::size_t gap = line.find("  ", name);
            EXPECT_TRUE(name == 2 && gap != std::string::npos &&
                        line.find_first_not_of(' ', gap) != std::string::npos)
                << sub << ": an argument without its description on its line: '" << line << "'";
        }
        EXPECT_TRUE(examples) << sub << " --help has no example:\n" << out.str();
    }
}

const std::vector<std::string> kPlayArguments = {
    "SCRIPT",     "--fps",   "--seed", "--start",  "--vr360",  "--platform", "--camera",
    "--data-dir", "--until", "--log",  "--frames", "--assets", "--wav",      "--next-scene"};

INSTANTIATE_TEST_SUITE_P(EverySubcommand, SubcommandHelp,
                         testing::Values(HelpCase{"play", kPlayArguments},
                                         HelpCase{"window",
                                                  {"--seed", "--start", "--vr360", "--platform", "--camera",
                                                   "--data-dir", "--assets", "--record"}},
                                         HelpCase{"beats", {"FILE"}},
                                         HelpCase{"storyboard",
                                                  [] {
                                                      auto arguments = kPlayArguments;
                                                      arguments.push_back("OUT");
                                                      return arguments;
                                                  }()},
                                         HelpCase{"check", {"--assets"}}),
                         [](const testing::TestParamInfo<HelpCase>& info) {
                             return std::string(info.param.subcommand);
                         });

} // namespace
} // namespace player
