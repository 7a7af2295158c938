/*
 * Sets a scene button's picture and picks one of three icons by comparing two indices: with a
 * current index of 2, index 1 shows PrevIcon, 2 shows CurrentIcon and 4 shows NextIcon.
 */
#include "app/vr/SceneButtonHelper.h"

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
#include "engine/ui/Image.h"

namespace {

// Switches the whole object that holds the icon, and skips an icon that is not set.
void ShowButtonIcon(const engine::Ref<engine::Image>& icon, bool on) {
    if (icon) icon->sceneObject().SetActive(on);
}

} // namespace

void SceneButtonHelper::Populate(const std::string& sceneSprite, int sceneIndex, int currentSceneIndex) {
    if (SceneImage) SceneImage->sprite = sceneSprite;
    ShowButtonIcon(PrevIcon, sceneIndex < currentSceneIndex);
    ShowButtonIcon(CurrentIcon, sceneIndex == currentSceneIndex);
    ShowButtonIcon(NextIcon, sceneIndex > currentSceneIndex);
}

REGISTER_TYPE(SceneButtonHelper) {
    type.Base<ButtonHelper>();
    type.Field("SceneImage", &SceneButtonHelper::SceneImage);
    type.Field("PrevIcon", &SceneButtonHelper::PrevIcon);
    type.Field("NextIcon", &SceneButtonHelper::NextIcon);
    type.Field("CurrentIcon", &SceneButtonHelper::CurrentIcon);
}
