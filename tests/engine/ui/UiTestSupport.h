#pragma once
// Builds 2D interfaces for the tests from scene-file entries, and a probe that records the
// pointer events it receives.

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/PointerEvents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine::test {

// Loads an array of object entries into the active scene and wakes them; fails the test on a
// load error.
inline void BuildUi(World& world, const std::string& entries) {
    LoadContext context("ui-test.json");
    std::vector<std::unique_ptr<SceneObject>> built;
    std::string error;
    ASSERT_TRUE(SceneBuilder::BuildTrees(nlohmann::json::parse(entries), context, built, error)) << error;
    world.AttachAll(std::move(built), *world.activeScene());
}

// A rect entry: {"type": "RectTransform", "fields": {...}} with the given fields.
inline std::string Rect(const std::string& fields) {
    return R"({"type": "RectTransform", "fields": {)" + fields + "}}";
}

inline std::vector<std::string>& PointerTrace() {
    static std::vector<std::string> trace;
    return trace;
}

inline std::vector<std::string> TakePointerTrace() {
    std::vector<std::string> out;
    out.swap(PointerTrace());
    return out;
}

// Records "Object:Event" for every pointer event it takes.
class PointerProbe : public Behaviour,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler {
public:
    void OnPointerEnter(const PointerEventData&) override { Record("Enter"); }
    void OnPointerExit(const PointerEventData&) override { Record("Exit"); }
    void OnPointerDown(const PointerEventData&) override { Record("Down"); }
    void OnPointerUp(const PointerEventData&) override { Record("Up"); }
    void OnPointerClick(const PointerEventData&) override { Record("Click"); }

private:
    void Record(const std::string& what) const {
        PointerTrace().push_back(sceneObject().name() + ":" + what);
    }
};

// A target for click bindings ("UiTestCounter.Count", "UiTestCounter.Add").
class UiTestCounter : public Behaviour {
public:
    int count = 0;
    void Count() { ++count; }
    void Add(int amount) { count += amount; }
};

} // namespace engine::test
