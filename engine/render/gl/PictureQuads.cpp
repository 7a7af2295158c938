#include "engine/render/gl/PictureQuads.h"

#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlShaders.h"

#include <array>
#include <cstring>

namespace engine::render::gl {

std::string PictureQuads::Init(UniformCache& uniforms) {
    uniforms_ = &uniforms;
    std::string error;
    if (!(program_ = LinkProgram(kPictureQuadVertex, kPictureQuadFragment, error))) return error;
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<void*>(2 * sizeof(float)));
    return {};
}

GLuint PictureQuads::TextureOf(const PictureSurface& picture) {
    Uploaded& uploaded = textures_[picture.get()];
    uploaded.used = true;
    if (uploaded.texture) return uploaded.texture;
    uploaded.picture = picture;
    cairo_surface_flush(picture.get());
    const int w = cairo_image_surface_get_width(picture.get()),
              h = cairo_image_surface_get_height(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    const unsigned char* data = cairo_image_surface_get_data(picture.get());
    // One clear texel round it: the quad reaches a texel past the picture, and filtering fades
    // the edge out as cairo's antialiasing does.
    std::vector<unsigned char> padded(static_cast<std::size_t>(w + 2) * (h + 2) * 4, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(&padded[(static_cast<std::size_t>(y + 1) * (w + 2) + 1) * 4], data + y * stride,
                    static_cast<std::size_t>(w) * 4);
    uploaded.texture = MakeTexture(w + 2, h + 2, padded.data(), false);
    // Smaller on the screen than in the file (the usual case): averaged, as cairo's filter does.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    return uploaded.texture;
}

void PictureQuads::Draw(const std::vector<PicturePlacement>& placements, int width, int height,
                        FrameStats& stats) {
    for (auto& [surface, uploaded] : textures_)
        uploaded.used = false;
    if (!placements.empty()) {
        UniformCache& u = *uniforms_;
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program_);
        glUniform2f(u(program_, "uViewport"), static_cast<float>(width), static_cast<float>(height));
        glUniform1i(u(program_, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        for (const PicturePlacement& p : placements) {
            const double pw = cairo_image_surface_get_width(p.picture.get());
            const double ph = cairo_image_surface_get_height(p.picture.get());
            // The shown part, a texel wider where it ends at the picture's edge.
            const glm::dvec4 part(p.shown.x > 0.0 ? p.shown.x : -1.0, p.shown.y > 0.0 ? p.shown.y : -1.0,
                                  p.shown.z < pw ? p.shown.z : pw + 1.0,
                                  p.shown.w < ph ? p.shown.w : ph + 1.0);
            const std::array<glm::dvec2, 4> corners = {glm::dvec2(part.x, part.y), glm::dvec2(part.z, part.y),
                                                       glm::dvec2(part.z, part.w),
                                                       glm::dvec2(part.x, part.w)};
            std::array<float, 16> vertices;
            for (std::size_t i = 0; i < corners.size(); ++i) {
                double x = corners[i].x, y = corners[i].y;
                cairo_matrix_transform_point(&p.toDevice, &x, &y);
                vertices[i * 4 + 0] = static_cast<float>(x);
                vertices[i * 4 + 1] = static_cast<float>(y);
                vertices[i * 4 + 2] = static_cast<float>((corners[i].x + 1.0) / (pw + 2.0));
                vertices[i * 4 + 3] = static_cast<float>((corners[i].y + 1.0) / (ph + 2.0));
            }
            glBindTexture(GL_TEXTURE_2D, TextureOf(p.picture));
            glUniform1f(u(program_, "uAlpha"), p.alpha);
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices.data());
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
            CountDraw(stats, 6);
        }
        glDisable(GL_BLEND);
    }
    for (auto it = textures_.begin(); it != textures_.end();)
        if (it->second.used) {
            ++it;
        } else {
            glDeleteTextures(1, &it->second.texture);
            it = textures_.erase(it);
        }
}

} // namespace engine::render::gl
