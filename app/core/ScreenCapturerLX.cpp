#include "app/core/ScreenCapturerLX.h"

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// One numbering per run, shared by every capturer: a scene change brings a fresh capturer that
// must not start again at 1, and two scenes loaded side by side (the "UI" scene beside an
// activity) must take one picture per press, not two.
struct ScreenshotNumbering : engine::WorldSystem {
    int nextNumber = 1;
    bool taken = false;
    std::uint64_t takenInFrame = 0;
};

} // namespace

void ScreenCapturerLX::Update() {
    ScreenshotNumbering& run = engine::World::Current().System<ScreenshotNumbering>();
    const std::uint64_t frame = engine::Time::frameCount();
    if (engine::Input::GetKeyDown("space") && !(run.taken && run.takenInFrame == frame)) {
        const int number = std::max(run.nextNumber, CurrentPictureNumber);
        // Relative: the platform's default place for screenshots.
        engine::ScreenCapture::CaptureToPng("ScreenshotLX_" + std::to_string(number) + ".PNG",
                                            ResolutionMultiplier);
        run.nextNumber = number + 1;
        run.taken = true;
        run.takenInFrame = frame;
    }
    CurrentPictureNumber = std::max(CurrentPictureNumber, run.nextNumber);
}

REGISTER_TYPE(ScreenCapturerLX) {
    type.Field("CurrentPictureNumber", &ScreenCapturerLX::CurrentPictureNumber);
    type.Field("ResolutionMultiplier", &ScreenCapturerLX::ResolutionMultiplier);
}
