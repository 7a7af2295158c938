#pragma once
// The base of every screen, 2D and world-space: a main root that is active while the screen is
// visible, and an optional tween director that animates it in and out.

#include "app/ui/TweenAnimDirector.h"

#include "engine/core/Component.h"
#include "engine/scene/Registry.h"

#include <functional>
#include <type_traits>

class UIScreen : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> MainRoot;
    engine::Ref<TweenAnimDirector> TweenDirector;
    bool TEST_Show = false;
    bool TEST_Hide = false;
    std::function<void()> onShowComplete;
    std::function<void()> onHideComplete;

    void Start() override {}
    void Update() override;

    virtual void ShowScreen(bool instant);
    virtual void ShowScreenComplete();
    virtual void HideScreen(bool instant);
    virtual void HideScreenComplete();

    // Visible while the main root is active in the hierarchy.
    bool IsVisible() const { return MainRoot && MainRoot->activeInHierarchy(); }

protected:
    // The director's completion calls back into this screen's most derived override, and into
    // nothing once the screen is gone.
    std::function<void()> Callback(void (UIScreen::*operation)());
    template <class S>
    std::function<void()> CallbackTo(void (S::*operation)()) {
        engine::Ref<UIScreen> self(this);
        return [self, operation] {
            if (UIScreen* screen = self.get()) (static_cast<S*>(screen)->*operation)();
        };
    }
};

// Registers the base protocol's fields and operations on a screen type.
template <class T>
void RegisterScreenFields(engine::TypeBuilder<T>& type) {
    if constexpr (!std::is_same_v<T, UIScreen>) type.template Base<UIScreen>();
    type.Field("MainRoot", &UIScreen::MainRoot);
    type.Field("TweenDirector", &UIScreen::TweenDirector);
    type.Field("TEST_Show", &UIScreen::TEST_Show);
    type.Field("TEST_Hide", &UIScreen::TEST_Hide);
    type.Property("isVisible", [](const UIScreen& s) { return s.IsVisible(); });
    type.Operation("ShowScreen", &UIScreen::ShowScreen);
    type.Operation("HideScreen", &UIScreen::HideScreen);
}
