#pragma once
// One fuzz target per reader of outside input. Each takes arbitrary bytes and must neither crash
// nor hang on any of them. libFuzzer drives them one target per program (STORYBOOK_FUZZ=ON), and
// the unit tests replay every kept input under tests/fuzz/<target>/ through the same functions.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fuzz {

struct Target {
    std::string_view name; // also the folder of its corpus
    int (*run)(const std::uint8_t* data, std::size_t size);
};

std::span<const Target> Targets();
const Target* FindTarget(std::string_view name);

// The scratch folder the inputs are written to; made on first use, removed by Cleanup.
void Cleanup();

} // namespace fuzz
