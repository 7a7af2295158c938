#pragma once
// The frisbee's throw flights: while its animator plays a flight state, the frisbee follows that
// flight's points, from the first at the state's start to the last at its end.

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {
class Animator;
}

class FrisbeeFlight {
public:
    std::string state;
    std::vector<glm::vec3> points; // world positions, evenly spread over the state's length
};

class FrisbeeFlightPath : public engine::Behaviour {
public:
    std::vector<FrisbeeFlight> flights;

    void LateUpdate() override;
    // Where a flight is at normalised time t (0..1).
    static glm::vec3 PointAt(const FrisbeeFlight& flight, float t);
};
