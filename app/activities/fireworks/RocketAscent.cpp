#include "app/activities/fireworks/RocketAscent.h"

#include "engine/core/Time.h"
#include "engine/scene/Registry.h"

#include <algorithm>

void RocketAscent::Start() {
    launch_ = transform().position();
}

void RocketAscent::Update() {
    elapsed_ += engine::Time::deltaTime();
    transform().SetPosition(launch_ + glm::vec3(0.0f, RiseAt(elapsed_), 0.0f));
}

float RocketAscent::RiseAt(float elapsed) const {
    if (!(seconds > 0.0f)) return height;
    const float left = 1.0f - std::clamp(elapsed / seconds, 0.0f, 1.0f);
    return height * (1.0f - left * left);
}

REGISTER_TYPE(RocketAscent) {
    type.Field("height", &RocketAscent::height);
    type.Field("seconds", &RocketAscent::seconds);
}
