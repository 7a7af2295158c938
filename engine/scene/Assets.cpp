#include "engine/scene/Assets.h"

#include "engine/core/Sequence.h"
#include "engine/platform/FileSystem.h"

#include <filesystem>
#include <vector>

namespace engine {
namespace {
struct AssetState {
    std::string root = "assets";
    std::string base; // a build this one extends: files not found in root are looked up here
    std::vector<std::function<void()>> unloadHooks;
    int unloads = 0;
    int collects = 0;
};
// Built on first use, so a hook may be registered even from another file's static initialiser.
AssetState& AssetData() {
    static AssetState state;
    return state;
}
} // namespace

void Assets::SetRoot(std::string root) {
    AssetData().root = std::move(root);
    AssetData().base.clear();
}
void Assets::SetBase(std::string base) {
    AssetData().base = std::move(base);
}
const std::string& Assets::base() {
    return AssetData().base;
}
const std::string& Assets::root() {
    return AssetData().root;
}

std::optional<std::string> Assets::Resolve(std::string_view relative) {
    std::filesystem::path rel(relative);
    if (rel.empty() || rel.is_absolute()) return std::nullopt;
    rel = rel.lexically_normal();
    // Normalising first exposes hidden climbs: "a/../../b" becomes "../b" and is refused, while
    // "a/../b" becomes "b" and passes.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    // The text stays inside; a symlink on the way must too.
    auto inside = [&rel](const std::string& folder) { return ResolveInside(folder, rel).has_value(); };
    std::filesystem::path own = std::filesystem::path(AssetData().root) / rel;
    if (!AssetData().base.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(own, ec)) {
            std::filesystem::path inherited = std::filesystem::path(AssetData().base) / rel;
            if (std::filesystem::exists(inherited, ec)) {
                if (!inside(AssetData().base)) return std::nullopt;
                return inherited.string();
            }
        }
    }
    // Reached also when neither folder has the file; the answer is then the path under the root.
    if (!inside(AssetData().root)) return std::nullopt;
    return own.string();
}

std::string Assets::WhyUnresolved(std::string_view relative) {
    namespace fs = std::filesystem;
    const fs::path rel(relative);
    const fs::path root(AssetData().root);
    if (rel.empty() || rel.is_absolute() || rel.lexically_normal().empty() ||
        *rel.lexically_normal().begin() == "..")
        return "'" + std::string(relative) + "' is not a path inside the asset folder " + root.string();
    std::error_code ec;
    const fs::file_status folder = fs::status(root, ec);
    if (ec || !fs::is_directory(folder))
        return "the asset folder " + root.string() + " cannot be read (" +
               (ec ? ec.message() : std::string("not a folder")) + ")";
    const fs::path full = root / rel;
    (void)fs::weakly_canonical(fs::absolute(full, ec), ec);
    if (ec) return full.string() + ": " + ec.message();
    return full.string() + " leads out of the asset folder (through a link)";
}

void Assets::AddUnloadHook(std::function<void()> hook) {
    AssetData().unloadHooks.push_back(std::move(hook));
}

void Assets::UnloadUnusedAssets() {
    ++AssetData().unloads;
    // A hook must not call AddUnloadHook, as growing the vector would invalidate this loop. Hooks
    // are not removed, so what they capture must outlive later calls.
    for (auto& hook : AssetData().unloadHooks)
        hook();
}

void Assets::CollectGarbage() {
    ++AssetData().collects;
    SlotPool::ReleaseUnused();
}
int Assets::unloadCount() {
    return AssetData().unloads;
}
int Assets::collectCount() {
    return AssetData().collects;
}

} // namespace engine
