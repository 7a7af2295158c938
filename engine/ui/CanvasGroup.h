#pragma once
// A canvas group fades, locks or lets the pointer through everything below it. Groups multiply
// down the tree: the alpha an element shows with is the product of every enabled group on it and
// above it, and one non-interactable (or non-blocking) group is enough to lock (or pass) the
// whole subtree.

#include "engine/core/Component.h"

namespace engine {

class CanvasGroup : public Behaviour {
public:
    float alpha = 1.0f; // 0..1; values outside are clamped where they are used
    bool interactable = true;
    bool blocksRaycasts = true;
};

// What the canvases and groups on an object and above it say about it.
struct UiState {
    float alpha = 1.0f;         // product of the enabled groups' alphas
    bool interactable = true;   // every enabled group is interactable
    bool blocksRaycasts = true; // every enabled group blocks raycasts
    bool underCanvas = false;   // an enabled canvas on or above the object, and no disabled one
    bool canvasOff = false;     // a disabled canvas on or above the object
};

UiState UiStateOf(const SceneObject& object);
// Folds the groups and canvases of one object into the state of its parent.
UiState FoldUiState(UiState parent, const SceneObject& object);

// Shown: active in the hierarchy, under an enabled canvas, and no group above fades it to 0.
bool IsShown(const SceneObject& object);

} // namespace engine
