#pragma once
// The built-in shapes as triangle lists, in the sizes MeshFilter documents.

#include "engine/fx/MeshFilter.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine::render {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
};

// None gives the marker drawn for a renderer without a filter: a small sphere.
MeshData BuildMesh(MeshShape shape);

} // namespace engine::render
