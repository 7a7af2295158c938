/*
 * Turns the name given to --start into a build index, trying the build's own scenes first and the
 * app's catalogue second. A catalogue value is followed to its scene file, which must itself be in
 * the build. Each way of failing returns -1 with its own message.
 */
#include "player/StartScene.h"

#include "app/core/SceneName.h"

#include "engine/scene/Registry.h"

namespace player {

int FindStartScene(const engine::SceneManager& scenes, const std::string& name, std::string& error) {
    int index = scenes.GetBuildIndexByName(name);
    if (index >= 0) return index;
    std::string names;
    for (const auto& entry : scenes.build())
        names += (names.empty() ? "" : ", ") + entry.name;
    const engine::EnumEntry* value = engine::TypeOf<SceneName>().FindEnum(name);
    if (!value) {
        error = "--start: scene '" + name + "' is not in the build (" + names + ")";
        return -1;
    }
    const SceneCatalogueEntry* entry = FindSceneEntry(static_cast<SceneName>(value->value));
    // A value without an entry and an entry without a file end in the same message below.
    const std::string file = entry ? entry->fileName : "";
    if (file.empty()) {
        error = "--start: catalogue scene " + name + " names no scene file";
        return -1;
    }
    index = scenes.GetBuildIndexByName(file);
    if (index < 0)
        error = "--start: catalogue scene " + name + " is the scene '" + file +
                "', which is not in the build (" + names + ")";
    return index;
}

} // namespace player
