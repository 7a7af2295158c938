#pragma once
// Which shape a renderer on the same object draws. The shapes are built in, unit-sized and centred
// on the object (a plane lies in its local x-z plane facing up, a quad in x-y facing back along
// -z); the Transform scales and places them. An object with a renderer and no filter is drawn as a
// small marker.

#include "engine/core/Component.h"

namespace engine {

enum class MeshShape { None, Sphere, Box, Capsule, Cylinder, Plane, Quad, Wave };

class MeshFilter final : public Component {
public:
    MeshShape mesh = MeshShape::None;
};

} // namespace engine
