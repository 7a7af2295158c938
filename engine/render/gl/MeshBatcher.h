#pragma once
// The mesh program and the shapes drawn with it: one shape at a time, or in groups that share a
// look (mesh, texture, texture offset, lighting) and differ only in place and colour, each group
// one instanced call. Opaque shapes are grouped by look wherever they stand in the list (the
// depth buffer orders them); translucent ones only with their neighbours, in the far-to-near
// order they are added.

#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlResources.h"

#include <array>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine::render::gl {

class MeshBatcher {
public:
    std::string Init(UniformCache& uniforms);

    // Starts a view: the program with the eye's and the lights' uniforms; draws count into `stats`.
    void Begin(const Eye& eye, const LightSet& lights, FrameStats& stats);

    // One shape alone, with the surface set before it. `textured` 1 multiplies the texture by
    // the colour, 2 takes a premultiplied picture as it is.
    void SetSurface(const glm::vec4& color, GLuint texture, int textured, bool lit, glm::vec4 uvTransform);
    void DrawMesh(MeshShape shape, const glm::mat4& model);
    // A triangle strip in world coordinates with a premultiplied picture on it, unlit.
    void DrawStrip(const std::vector<Vertex>& strip, GLuint texture);

    // The view's groups: added, uploaded once, then drawn opaque first, blended after.
    void ClearGroups();
    void AddOpaque(const std::vector<const DrawItem*>& opaque);
    void AddBlended(const DrawItem& item);
    // An unlit, untextured square (the quad mesh) after everything added before it.
    void AddBlendedQuad(const glm::mat4& model, const glm::vec4& color);
    void UploadGroups();
    void DrawOpaqueGroups();
    void DrawBlendedGroups();

    // A named pattern's texture (Textures.h), made on first use; 0 for an unknown name.
    GLuint Pattern(const std::string& name);

private:
    // One shape of a group drawn with one call: its place and colour (attributes 3 to 10).
    struct Instance {
        glm::mat4 model;
        glm::mat3 normal;
        glm::vec4 color;
    };
    static_assert(sizeof(Instance) == 29 * sizeof(float), "instances are tightly packed floats");
    // What a group of shapes shares.
    struct SurfaceKey {
        MeshShape shape;
        GLuint texture;
        bool lit;
        glm::vec4 uvTransform;
        bool operator==(const SurfaceKey& o) const {
            return shape == o.shape && texture == o.texture && lit == o.lit && uvTransform == o.uvTransform;
        }
    };
    struct Batch {
        SurfaceKey key;
        std::size_t first = 0, count = 0;
    };

    static Instance InstanceOf(const glm::mat4& model, const glm::vec4& color);
    static void PointInstances(std::size_t first);
    SurfaceKey KeyOf(const DrawItem& item);
    void AppendBlended(const SurfaceKey& key, const Instance& instance);
    void SetState(int instanced, GLuint texture, int textured, bool lit, const glm::vec4& uvTransform);
    void DrawBatches(const std::vector<Batch>& batches);

    GLuint program_ = 0;
    UniformCache* uniforms_ = nullptr;
    FrameStats* stats_ = nullptr;
    std::map<MeshShape, GpuMesh> meshes_;
    std::unordered_map<std::string, GLuint> patterns_;
    GLuint white_ = 0;
    GLuint stripVao_ = 0, stripVbo_ = 0;

    // The per-draw uniforms, and what they hold since Begin, so that a group that looks like the
    // one before sets nothing.
    struct Locations {
        GLint model = -1, normalMatrix = -1, color = -1, textured = -1, lit = -1, uvTransform = -1,
              instanced = -1;
    } at_;
    struct State {
        int instanced = -1, textured = -1, lit = -1;
        glm::vec4 uvTransform{std::numeric_limits<float>::quiet_NaN()};
    } state_;

    // A view's groups, kept between frames for their storage.
    std::vector<SurfaceKey> opaqueKeys_;
    std::vector<std::vector<Instance>> opaqueInstances_;
    std::vector<Instance> instances_;
    std::vector<Batch> opaqueBatches_, blendedBatches_;
    // Instances go to the next of a few buffers in turn (kept, their stores the size of the most
    // a view has needed).
    std::array<GLuint, 4> instanceBuffers_{};
    std::array<std::size_t, 4> instanceCapacity_{};
    std::size_t nextInstanceBuffer_ = 0;
};

} // namespace engine::render::gl
