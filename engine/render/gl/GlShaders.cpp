#include "engine/render/gl/GlShaders.h"

namespace engine::render::gl {

const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance when uInstanced is 1 (shapes drawn in groups), else the uniforms below.
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMatrix;
layout(location = 10) in vec4 aColor;
uniform int uInstanced;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uUvTransform;
uniform vec4 uColor;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
void main() {
    bool instanced = uInstanced == 1;
    vec4 world = (instanced ? aModel : uModel) * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = (instanced ? aNormalMatrix : uNormalMatrix) * aNormal;
    vColor = instanced ? aColor : uColor;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    gl_Position = uViewProjection * world;
}
)";

const char* const kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uTexture;
uniform int uTextured; // 0 none, 1 straight RGBA, 2 cairo's premultiplied BGRA
uniform int uLit;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform int uLightCount;
uniform vec4 uLightPosition[4]; // w 0: xyz is the direction towards the light
uniform vec3 uLightColor[4];
uniform float uLightRange[4];
out vec4 fragColor;
void main() {
    vec4 base = vColor;
    if (uTextured == 1) base *= texture(uTexture, vUv);
    if (uTextured == 2) {
        vec4 t = texture(uTexture, vUv).bgra;
        base *= vec4(t.rgb / max(t.a, 0.0001), t.a);
    }
    vec3 color = base.rgb;
    if (uLit == 1) {
        // Two-sided whatever the winding: the side seen is the side lit.
        vec3 n = normalize(vNormal);
        if (dot(n, uEye - vWorld) < 0.0) n = -n;
        vec3 sum = uAmbient;
        for (int i = 0; i < 4; ++i) {
            if (i >= uLightCount) break;
            vec3 towards;
            float attenuation = 1.0;
            if (uLightPosition[i].w == 0.0) {
                towards = uLightPosition[i].xyz;
            } else {
                vec3 d = uLightPosition[i].xyz - vWorld;
                float distance = length(d);
                towards = d / max(distance, 0.0001);
                attenuation = clamp(1.0 - distance / uLightRange[i], 0.0, 1.0);
                attenuation *= attenuation;
            }
            sum += uLightColor[i] * max(dot(n, towards), 0.0) * attenuation;
        }
        color *= sum;
    }
    fragColor = vec4(color, base.a);
}
)";

const char* const kScreenVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
    vUv = aPosition * 0.5 + 0.5;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kScreenFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform int uMode; // 0 cairo overlay (rows from the top), 1 RGBA picture, 2 lens
uniform vec2 uLens;
uniform float uAspect;
out vec4 fragColor;
void main() {
    if (uMode == 0) {
        fragColor = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y)).bgra;
    } else if (uMode == 1) {
        fragColor = texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
    } else {
        vec2 p = (vUv - 0.5) * 2.0;
        p.x *= uAspect;
        float r2 = dot(p, p);
        vec2 q = p * (1.0 + uLens.x * r2 + uLens.y * r2 * r2) / (1.0 + uLens.x + uLens.y);
        q.x /= uAspect;
        vec2 uv = q * 0.5 + 0.5;
        if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0)
            fragColor = vec4(0.0, 0.0, 0.0, 1.0);
        else
            fragColor = texture(uTexture, uv);
    }
}
)";

const char* const kPictureQuadVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform vec2 uViewport;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPosition.x / uViewport.x * 2.0 - 1.0, 1.0 - aPosition.y / uViewport.y * 2.0, 0.0, 1.0);
}
)";

const char* const kPictureQuadFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uTexture;
uniform float uAlpha;
out vec4 fragColor;
// Biased towards the sharper level: cairo averages over the pixel, not over a level twice it.
void main() { fragColor = texture(uTexture, vUv, -0.5).bgra * uAlpha; }
)";

const char* const kFlatVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }
)";

const char* const kFlatFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

namespace {

GLuint CompileShader(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint LinkProgram(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("program does not link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace engine::render::gl
