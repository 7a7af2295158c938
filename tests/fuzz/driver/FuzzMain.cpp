// The libFuzzer entry of one target, chosen by STORYBOOK_FUZZ_TARGET at build time.

#include "tests/fuzz/FuzzTargets.h"

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace {
const fuzz::Target& Chosen() {
    static const fuzz::Target* target = fuzz::FindTarget(STORYBOOK_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target '%s'\n", STORYBOOK_FUZZ_TARGET);
        std::abort();
    }
    return *target;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::ClearSinks(); // millions of inputs, most of them refused with a line
    std::atexit(&fuzz::Cleanup);
    Chosen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    return Chosen().run(data, size);
}
