#include "app/core/ScreenCapturerLX.h"

#include "engine/core/Input.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"

#include <string>

void ScreenCapturerLX::Update() {
    if (!engine::Input::GetKeyDown("space")) return;
    // Relative: the platform's default place for screenshots.
    engine::ScreenCapture::CaptureToPng("ScreenshotLX_" + std::to_string(CurrentPictureNumber) + ".PNG",
                                        ResolutionMultiplier);
    CurrentPictureNumber += 1;
}

REGISTER_TYPE(ScreenCapturerLX) {
    type.Field("CurrentPictureNumber", &ScreenCapturerLX::CurrentPictureNumber);
    type.Field("ResolutionMultiplier", &ScreenCapturerLX::ResolutionMultiplier);
}
