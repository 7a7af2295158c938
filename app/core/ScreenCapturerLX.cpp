#include "app/core/ScreenCapturerLX.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Screen.h"
#include "engine/scene/Registry.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// One numbering per run, shared by every capturer: a scene change brings a fresh capturer that
// must not start again at 1, and two scenes loaded side by side (the "UI" scene beside an
// activity) must take one picture per press, not two.
struct ScreenshotNumbering : engine::WorldSystem {
    std::int64_t nextNumber = 1;
    bool taken = false;
    std::uint64_t takenInFrame = 0;
};

} // namespace

void ScreenCapturerLX::Update() {
    ScreenshotNumbering& run = engine::World::Current().System<ScreenshotNumbering>();
    const std::uint64_t frame = engine::Time::frameCount();
    if (engine::Input::GetKeyDown("space") && !(run.taken && run.takenInFrame == frame)) {
        // Wide, so the number after the largest a scene may give is not an overflow.
        const std::int64_t number = std::max<std::int64_t>(run.nextNumber, CurrentPictureNumber);
        run.taken = true;
        run.takenInFrame = frame;
        if (number > std::numeric_limits<int>::max()) {
            // Taking it under the last number again would overwrite that picture.
            engine::Log::Error("Screenshot refused: every picture number is used (the last was " +
                               std::to_string(std::numeric_limits<int>::max()) + ")");
        } else {
            // Relative: the platform's default place for screenshots.
            engine::ScreenCapture::CaptureToPng("ScreenshotLX_" + std::to_string(number) + ".PNG",
                                                ResolutionMultiplier);
            run.nextNumber = number + 1;
        }
    }
    CurrentPictureNumber = static_cast<int>(std::min<std::int64_t>(
        std::max<std::int64_t>(CurrentPictureNumber, run.nextNumber), std::numeric_limits<int>::max()));
}

REGISTER_TYPE(ScreenCapturerLX) {
    type.Field("CurrentPictureNumber", &ScreenCapturerLX::CurrentPictureNumber);
    type.Field("ResolutionMultiplier", &ScreenCapturerLX::ResolutionMultiplier);
}
