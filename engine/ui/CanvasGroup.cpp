/*
 * Combines the canvases and groups along an object's parent chain into one state. UiStateOf folds
 * one object at a time from the root down, and IsShown adds the test for being active in the
 * hierarchy.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/Registry.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <vector>

namespace engine {

UiState FoldUiState(UiState state, const SceneObject& object) {
    for (auto& c : object.components()) {
        // A component already marked for destruction no longer counts, even while it is still in
        // the list.
        if (c->destroyRequested()) continue;
        if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->enabled()) {
            state.alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
            state.interactable = state.interactable && group->interactable;
            state.blocksRaycasts = state.blocksRaycasts && group->blocksRaycasts;
        } else if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) {
            // A disabled canvas hides its subtree, whatever the canvases above it say.
            if (!canvas->enabled()) state.canvasOff = true;
            // canvasOff is never reset, so an enabled canvas below a disabled one still leaves
            // this false.
            state.underCanvas = !state.canvasOff;
        }
    }
    return state;
}

UiState UiStateOf(const SceneObject& object) {
    std::vector<const SceneObject*> chain;
    for (const SceneObject* at = &object; at; at = at->parent())
        chain.push_back(at);
    UiState state;
    // Root first, as FoldUiState expects the parent's state; a caller walking down the tree can
    // fold step by step and get the same answer.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        state = FoldUiState(state, **it);
    return state;
}

bool IsShown(const SceneObject& object) {
    if (!object.activeInHierarchy()) return false;
    UiState state = UiStateOf(object);
    return state.underCanvas && state.alpha > 0.0f;
}

REGISTER_TYPE(CanvasGroup) {
    type.Field("alpha", &CanvasGroup::alpha);
    type.Field("interactable", &CanvasGroup::interactable);
    type.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

} // namespace engine
