// Every input kept under tests/fuzz/<target>/ (seeds and everything that once crashed or hung)
// replayed through its target: under the sanitizer builds this is the fuzzers' regression run.

#include "tests/fuzz/FuzzTargets.h"

#include "engine/scene/Assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

TEST(FuzzCorpus, EveryKeptInputRunsCleanThroughItsTarget) {
    // Several targets point Assets at the scratch folder, so the settings are kept here and put
    // back at the end for later tests in the same process.
    const std::string root = engine::Assets::root(), base = engine::Assets::base();
    std::size_t total = 0;
    for (const fuzz::Target& target : fuzz::Targets()) {
        const fs::path folder = fs::path(STORYBOOK_FUZZ_CORPUS) / std::string(target.name);
        ASSERT_TRUE(fs::is_directory(folder)) << "no corpus for " << target.name;
        std::vector<fs::path> inputs;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        // An empty corpus folder counts as a failure; otherwise its target would pass without
        // having run.
        EXPECT_FALSE(inputs.empty()) << target.name;
        for (const fs::path& input : inputs) {
            SCOPED_TRACE(input.string());
            std::ifstream in(input, std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration, and {}
            // stands for the end iterator.
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
            ++total;
        }
    }
    RecordProperty("inputs", static_cast<int>(total));
    // Has to follow the last run: the scratch folder is created once per process and would not be
    // made again.
    fuzz::Cleanup();
    engine::Assets::SetRoot(root);
    engine::Assets::SetBase(base);
}

} // namespace
