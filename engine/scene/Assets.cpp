#include "engine/scene/Assets.h"

#include <filesystem>
#include <vector>

namespace engine {
namespace {
struct AssetState {
    std::string root = "assets";
    std::vector<std::function<void()>> unloadHooks;
    int unloads = 0;
    int collects = 0;
};
AssetState& State() {
    static AssetState state;
    return state;
}
} // namespace

void Assets::SetRoot(std::string root) {
    State().root = std::move(root);
}
const std::string& Assets::root() {
    return State().root;
}

std::optional<std::string> Assets::Resolve(std::string_view relative) {
    std::filesystem::path rel(relative);
    if (rel.empty() || rel.is_absolute()) return std::nullopt;
    rel = rel.lexically_normal();
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return (std::filesystem::path(State().root) / rel).string();
}

void Assets::AddUnloadHook(std::function<void()> hook) {
    State().unloadHooks.push_back(std::move(hook));
}

void Assets::UnloadUnusedAssets() {
    ++State().unloads;
    for (auto& hook : State().unloadHooks)
        hook();
}

void Assets::CollectGarbage() {
    ++State().collects;
}
int Assets::unloadCount() {
    return State().unloads;
}
int Assets::collectCount() {
    return State().collects;
}

} // namespace engine
