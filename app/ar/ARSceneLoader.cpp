/*
 * Swaps the current scene for the book scene as soon as its object starts.
 */
#include "app/ar/ARSceneLoader.h"

#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"

void ARSceneLoader::Start() {
    engine::SceneManager::Get().LoadScene(kBookScene, engine::LoadSceneMode::Single);
}

REGISTER_TYPE(ARSceneLoader) {
    type.LoadsScene(ARSceneLoader::kBookScene);
}
