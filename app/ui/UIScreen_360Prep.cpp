#include "app/ui/UIScreen_360Prep.h"

#include "app/ui/DismissAndAct.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/math/Math.h"
#include "engine/scene/Registry.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

void UIScreen_360Prep::Populate(const std::string& title, const std::string& info) {
    SetLabelText(val_Title, title);
    SetLabelText(val_Info, info);
}

void UIScreen_360Prep::Update() {
    UIScreen::Update();
    if (!IsVisible() || !(swaySeconds > 0.0f)) return;
    const float turn = std::sin(2.0f * engine::math::Pi * engine::Time::unscaledTime() / swaySeconds);
    if (Phone) Phone->transform().SetLocalRotation(engine::math::Euler(0.0f, 0.0f, swayDegrees * turn));
    if (PhoneContent)
        PhoneContent->SetAnchoredPosition({-contentSlide * turn, PhoneContent->anchoredPosition().y});
}

REGISTER_TYPE(UIScreen_360Prep) {
    using S = UIScreen_360Prep;
    RegisterScreenFields(type);
    type.Field("val_Title", &S::val_Title);
    type.Field("val_Info", &S::val_Info);
    type.Field("Phone", &S::Phone);
    type.Field("PhoneContent", &S::PhoneContent);
    type.Field("swaySeconds", &S::swaySeconds);
    type.Field("swayDegrees", &S::swayDegrees);
    type.Field("contentSlide", &S::contentSlide);
}
