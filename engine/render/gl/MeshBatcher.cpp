#include "engine/render/gl/MeshBatcher.h"

#include "engine/fx/Material.h"
#include "engine/render/Textures.h"
#include "engine/render/gl/GlShaders.h"

#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

namespace engine::render::gl {

std::string MeshBatcher::Init(UniformCache& uniforms) {
    uniforms_ = &uniforms;
    std::string error;
    if (!(program_ = LinkProgram(kMeshVertex, kMeshFragment, error))) return error;
    glGenBuffers(static_cast<GLsizei>(instanceBuffers_.size()), instanceBuffers_.data());
    const std::pair<GLint*, const char*> locations[] = {{&at_.model, "uModel"},
                                                        {&at_.normalMatrix, "uNormalMatrix"},
                                                        {&at_.color, "uColor"},
                                                        {&at_.textured, "uTextured"},
                                                        {&at_.lit, "uLit"},
                                                        {&at_.uvTransform, "uUvTransform"},
                                                        {&at_.instanced, "uInstanced"}};
    for (const auto& [location, name] : locations)
        *location = uniforms(program_, name);
    for (MeshShape shape : {MeshShape::None, MeshShape::Sphere, MeshShape::Box, MeshShape::Capsule,
                            MeshShape::Cylinder, MeshShape::Plane, MeshShape::Quad, MeshShape::Wave})
        meshes_[shape] = UploadMesh(BuildMesh(shape));
    const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
    white_ = MakeTexture(1, 1, whitePixel, true);
    return {};
}

void MeshBatcher::Begin(const Eye& eye, const LightSet& lights, FrameStats& stats) {
    stats_ = &stats;
    UniformCache& u = *uniforms_;
    glUseProgram(program_);
    const glm::mat4 viewProjection = eye.projection * eye.view;
    glUniformMatrix4fv(u(program_, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform3fv(u(program_, "uAmbient"), 1, glm::value_ptr(lights.ambient));
    glUniform3fv(u(program_, "uEye"), 1, glm::value_ptr(eye.position));
    glUniform1i(u(program_, "uLightCount"), lights.count);
    glUniform4fv(u(program_, "uLightPosition"), kMaxLights, glm::value_ptr(lights.position[0]));
    glUniform3fv(u(program_, "uLightColor"), kMaxLights, glm::value_ptr(lights.color[0]));
    glUniform1fv(u(program_, "uLightRange"), kMaxLights, lights.range.data());
    glUniform1i(u(program_, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    state_ = State{};
}

GLuint MeshBatcher::Pattern(const std::string& name) {
    auto it = patterns_.find(name);
    if (it != patterns_.end()) return it->second;
    TextureImage image = GeneratePattern(name);
    GLuint texture = image.width ? MakeTexture(image.width, image.height, image.rgba.data(), true) : 0;
    if (texture) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    return patterns_[name] = texture;
}

void MeshBatcher::SetState(int instanced, GLuint texture, int textured, bool lit,
                           const glm::vec4& uvTransform) {
    if (state_.instanced != instanced) glUniform1i(at_.instanced, state_.instanced = instanced);
    const int kind = texture ? textured : 0;
    if (state_.textured != kind) glUniform1i(at_.textured, state_.textured = kind);
    if (state_.lit != int(lit)) glUniform1i(at_.lit, state_.lit = int(lit));
    if (!(state_.uvTransform == uvTransform))
        glUniform4fv(at_.uvTransform, 1, glm::value_ptr(state_.uvTransform = uvTransform));
    // Bound every time: pictures and patterns bind their textures when they are made.
    glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
}

void MeshBatcher::SetSurface(const glm::vec4& color, GLuint texture, int textured, bool lit,
                             glm::vec4 uvTransform) {
    glUniform4fv(at_.color, 1, glm::value_ptr(color));
    SetState(0, texture, textured, lit, uvTransform);
}

void MeshBatcher::DrawMesh(MeshShape shape, const glm::mat4& model) {
    const GpuMesh& gpu = meshes_[shape];
    glUniformMatrix4fv(at_.model, 1, GL_FALSE, glm::value_ptr(model));
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix3fv(at_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
    glBindVertexArray(gpu.vao);
    glDrawElements(GL_TRIANGLES, gpu.count, GL_UNSIGNED_SHORT, nullptr);
    CountDraw(*stats_, gpu.count);
}

void MeshBatcher::DrawStrip(const std::vector<Vertex>& strip, GLuint texture) {
    if (!stripVao_) {
        glGenVertexArrays(1, &stripVao_);
        glGenBuffers(1, &stripVbo_);
        glBindVertexArray(stripVao_);
        glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
        PointVertices();
    }
    SetSurface(glm::vec4(1.0f), texture, 2, false, glm::vec4(1, 1, 0, 0));
    glUniformMatrix4fv(at_.model, 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
    glUniformMatrix3fv(at_.normalMatrix, 1, GL_FALSE, glm::value_ptr(glm::mat3(1.0f)));
    glBindVertexArray(stripVao_);
    glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strip.size() * sizeof(Vertex)), strip.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size()));
    CountDraw(*stats_, static_cast<long long>(strip.size() - 2) * 3);
}

MeshBatcher::Instance MeshBatcher::InstanceOf(const glm::mat4& model, const glm::vec4& color) {
    return {model, glm::transpose(glm::inverse(glm::mat3(model))), color};
}

MeshBatcher::SurfaceKey MeshBatcher::KeyOf(const DrawItem& item) {
    const Material& m = *item.material;
    return {item.shape, m.mainTexture.empty() ? 0 : Pattern(m.mainTexture), !m.unlit,
            glm::vec4(m.GetTextureScale(Material::kMainTexture), m.GetTextureOffset(Material::kMainTexture))};
}

void MeshBatcher::ClearGroups() {
    instances_.clear();
    opaqueBatches_.clear();
    blendedBatches_.clear();
}

// Opaque shapes by look, in the order each look first comes.
void MeshBatcher::AddOpaque(const std::vector<const DrawItem*>& opaque) {
    opaqueKeys_.clear();
    std::size_t last = 0;
    for (const DrawItem* item : opaque) {
        const SurfaceKey key = KeyOf(*item);
        std::size_t group = last;
        if (group >= opaqueKeys_.size() || !(opaqueKeys_[group] == key)) {
            group = 0;
            while (group < opaqueKeys_.size() && !(opaqueKeys_[group] == key))
                ++group;
            if (group == opaqueKeys_.size()) {
                opaqueKeys_.push_back(key);
                if (opaqueInstances_.size() <= group) opaqueInstances_.emplace_back();
                opaqueInstances_[group].clear();
            }
        }
        last = group;
        opaqueInstances_[group].push_back(InstanceOf(item->model, ColorOf(item->material->color)));
    }
    for (std::size_t group = 0; group < opaqueKeys_.size(); ++group) {
        opaqueBatches_.push_back({opaqueKeys_[group], instances_.size(), opaqueInstances_[group].size()});
        instances_.insert(instances_.end(), opaqueInstances_[group].begin(), opaqueInstances_[group].end());
    }
}

void MeshBatcher::AddBlended(const DrawItem& item) {
    AppendBlended(KeyOf(item), InstanceOf(item.model, ColorOf(item.material->color)));
}

void MeshBatcher::AddBlendedQuad(const glm::mat4& model, const glm::vec4& color) {
    AppendBlended({MeshShape::Quad, 0, false, glm::vec4(1, 1, 0, 0)}, {model, glm::mat3(1.0f), color});
}

// One more instance drawn after everything before it: joins the last group when it looks the same.
void MeshBatcher::AppendBlended(const SurfaceKey& key, const Instance& instance) {
    if (blendedBatches_.empty() || !(blendedBatches_.back().key == key) ||
        blendedBatches_.back().first + blendedBatches_.back().count != instances_.size())
        blendedBatches_.push_back({key, instances_.size(), 0});
    ++blendedBatches_.back().count;
    instances_.push_back(instance);
}

// The view's instances into the next buffer, grown when they do not fit.
void MeshBatcher::UploadGroups() {
    const GLuint buffer = instanceBuffers_[nextInstanceBuffer_];
    std::size_t& capacity = instanceCapacity_[nextInstanceBuffer_];
    nextInstanceBuffer_ = (nextInstanceBuffer_ + 1) % instanceBuffers_.size();
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    if (!bytes) return;
    // The store is given up before it is filled (the driver hands a free one back): filling a
    // store still in use waits for the rasteriser, and crashed Mesa's no-op driver.
    capacity = std::max(bytes, capacity);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

// Points the per-instance attributes of the bound vertex array at the instances from `first` on
// in the bound array buffer.
void MeshBatcher::PointInstances(std::size_t first) {
    const std::size_t base = first * sizeof(Instance);
    for (int column = 0; column < 4; ++column)
        glVertexAttribPointer(
            3 + column, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(base + offsetof(Instance, model) + sizeof(glm::vec4) * column));
    for (int column = 0; column < 3; ++column)
        glVertexAttribPointer(
            7 + column, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(base + offsetof(Instance, normal) + sizeof(glm::vec3) * column));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
}

// Draws batches from the instance buffer bound by UploadGroups.
void MeshBatcher::DrawBatches(const std::vector<Batch>& batches) {
    for (const Batch& batch : batches) {
        const GpuMesh& gpu = meshes_[batch.key.shape];
        SetState(1, batch.key.texture, 1, batch.key.lit, batch.key.uvTransform);
        glBindVertexArray(gpu.instancedVao);
        PointInstances(batch.first);
        glDrawElementsInstanced(GL_TRIANGLES, gpu.count, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(batch.count));
        CountDraw(*stats_, gpu.count, static_cast<long long>(batch.count));
    }
}

void MeshBatcher::DrawOpaqueGroups() {
    DrawBatches(opaqueBatches_);
}

void MeshBatcher::DrawBlendedGroups() {
    DrawBatches(blendedBatches_);
}

} // namespace engine::render::gl
