#pragma once
// The record tests/helpers/prefs_saver writes on every save, and the crash test checks.

#include <cstdint>
#include <string>

namespace engine::test {

// A few KB that differ all along for each seq, so a mix of two records cannot pass the check.
inline std::string PayloadFor(int seq) {
    std::string payload = std::to_string(seq) + ":";
    std::uint32_t x = static_cast<std::uint32_t>(seq) * 2654435761u + 1u;
    while (payload.size() < 6000) {
        x = x * 1664525u + 1013904223u;
        payload += "0123456789abcdef"[x >> 28];
    }
    return payload;
}

// FNV-1a, kept positive so it fits an int preference.
inline int CheckFor(const std::string& payload) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : payload)
        hash = (hash ^ c) * 16777619u;
    return static_cast<int>(hash & 0x7fffffffu);
}

} // namespace engine::test
