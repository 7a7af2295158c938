#include "engine/render/gl/ScreenQuad.h"

#include "engine/render/gl/GlFrame.h"
#include "engine/render/gl/GlShaders.h"

namespace engine::render::gl {

std::string ScreenQuad::Init(UniformCache& uniforms) {
    uniforms_ = &uniforms;
    std::string error;
    if (!(program_ = LinkProgram(kScreenVertex, kScreenFragment, error))) return error;
    vao_ = MakeClipSpaceQuad(vbo_);
    return {};
}

void ScreenQuad::Draw(GLuint texture, Mode mode, FrameStats& stats) {
    UniformCache& u = *uniforms_;
    glUseProgram(program_);
    glUniform1i(u(program_, "uMode"), static_cast<int>(mode));
    glUniform1i(u(program_, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    CountDraw(stats, 6);
}

void ScreenQuad::LayOver(const CairoPicture& picture, int width, int height, FrameStats& stats) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Draw(picture.texture(), Mode::CairoOverlay, stats);
    glDisable(GL_BLEND);
}

void ScreenQuad::DrawThroughLens(GLuint texture, float k1, float k2, float aspect, FrameStats& stats) {
    UniformCache& u = *uniforms_;
    glUseProgram(program_);
    glUniform2f(u(program_, "uLens"), k1, k2);
    glUniform1f(u(program_, "uAspect"), aspect);
    Draw(texture, Mode::Lens, stats);
}

} // namespace engine::render::gl
