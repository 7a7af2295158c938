#pragma once
// The build's asset folder and asset housekeeping.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Assets {
public:
    // Setting the root forgets the base.
    static void SetRoot(std::string root);
    static const std::string& root();
    // A build may extend another (tests extend the app's build): what its own folder lacks is
    // taken from the base folder.
    static void SetBase(std::string base);
    static const std::string& base();
    // root/relative (or base/relative when only the base has it), or nullopt when relative
    // would leave the asset folder, by its text or through a symlink.
    static std::optional<std::string> Resolve(std::string_view relative);
    // Why Resolve refuses `relative`, naming the path: for messages.
    static std::string WhyUnresolved(std::string_view relative);

    // Unused-asset unloading and collection: caches register hooks; callers count on them.
    // Unloading drops what no one holds (decoded clips, animator controllers, video frames);
    // collecting gives back the memory pools that nothing uses any more (sequence states).
    static void AddUnloadHook(std::function<void()> hook);
    static void UnloadUnusedAssets();
    static void CollectGarbage();
    static int unloadCount();
    static int collectCount();
};

} // namespace engine
