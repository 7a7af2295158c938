#include "engine/fx/MeshFilter.h"

#include "engine/scene/Registry.h"

REGISTER_TYPE_NAMED(engine::MeshShape, "MeshShape") {
    type.Enum({{"None", 0},
               {"Sphere", 1},
               {"Box", 2},
               {"Capsule", 3},
               {"Cylinder", 4},
               {"Plane", 5},
               {"Quad", 6},
               {"Wave", 7}});
}

REGISTER_TYPE_NAMED(engine::MeshFilter, "MeshFilter") {
    type.Field("mesh", &engine::MeshFilter::mesh);
}
