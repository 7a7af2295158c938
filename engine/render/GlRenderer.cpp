/*
 * Turns a world into GL draw calls for one framebuffer: shapes, particles, canvases in the world,
 * the gaze reticle, the flat overlay and a HUD. Draw walks the world once in Gather, then runs
 * DrawScene for one view, or for two eyes whose pictures go through the lens shader, and lays the
 * overlay (single view) and the HUD on top. Shapes are sorted into batches of instances that share
 * a look; canvases are painted by cairo into textures that are kept until their digest changes.
 * Impl holds the GL objects, these caches and the per-frame lists. Init must succeed first, and
 * its context must be current for each later call.
 */
#include "engine/render/GlRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fx/Light.h"
#include "engine/fx/MeshFilter.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Renderer.h"
#include "engine/platform/Screen.h"
#include "engine/render/CanvasPainter.h"
#include "engine/render/Meshes.h"
#include "engine/render/Textures.h"
#include "engine/scene/Registry.h"
#include "engine/tracking/ImageTargetBehaviour.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CurvedCanvasSettings.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"
#include "engine/xr/Camera.h"
#include "engine/xr/GazePointer.h"
#include "engine/xr/GazeReticle.h"
#include "engine/xr/XrSystem.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace engine::render {
namespace {

// Must equal the array sizes and the loop bound of 4 written into the mesh fragment shader, since
// whole arrays are sent at once.
constexpr int kMaxLights = 4;
constexpr glm::vec4 kDefaultBackground{0.08f, 0.08f, 0.1f, 1.0f};
// The printed page in world units: content on the pages is built at about 14 units a metre.
constexpr float kPageUnitsPerMetre = 14.3f;
// Width and length of an A4 sheet: 0.210 × 14.3 gives about 3.0 units and 0.297 × 14.3 about 4.25.
constexpr glm::vec2 kPageSize{0.210f * kPageUnitsPerMetre, 0.297f * kPageUnitsPerMetre};
// The longest side, in pixels, of a world canvas layer's picture; larger layers are painted at a
// lower scale.
constexpr int kMaxCanvasTexture = 1024;
// The viewer's lenses: radius scaled by 1 + k1 r² + k2 r⁴, r from the eye's centre.
constexpr float kLensK1 = 0.22f;
// Both coefficients go to the lens mode of the screen shader, which divides by 1 + k1 + k2 so that
// r = 1 stays where it is.
constexpr float kLensK2 = 0.24f;

// A mat4 attribute takes four locations and a mat3 three, hence 3 to 6, 7 to 9 and then 10 for the
// colour; PointInstances relies on these numbers. Colour is flat because it is the same over a
// whole shape. uUvTransform holds the scale in xy and the offset in zw.
const char* kMeshVertex = R"(#version 300 es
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

const char* kMeshFragment = R"(#version 300 es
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

// Screen-filling pictures: the overlay (premultiplied BGRA from cairo), the camera feed, and an
// eye's picture through the lens.
const char* kScreenVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
    vUv = aPosition * 0.5 + 0.5;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// The lens mode looks up, for each point shown, where in the eye's picture it comes from. At r = 1
// the factor is 1.46 / 1.46 = 1; at the centre it is 1 / 1.46, about 0.68, so the middle is
// magnified. Further out the factor exceeds 1, and in the corners the lookup leaves the picture
// and gives black. The aspect is multiplied in and divided out again so that r is round on screen.
const char* kScreenFragment = R"(#version 300 es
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

// Flat shapes in normalised device coordinates: the reticle.
const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }
)";

const char* kFlatFragment = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Returns 0 and fills `error` on failure, with the driver's log cut to 1023 characters.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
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

// Returns 0 with `error` filled when a stage fails. The shader objects are deleted right after
// linking, successful or not: GL keeps an attached shader until its program goes, so the program
// owns them from here.
GLuint Link(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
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

// Clamps to 0..1 and turns NaN into 0, because a comparison with NaN is false: 1.7 gives 1, -2
// gives 0. A std::clamp would let the NaN through to the shader.
float Unit(float value) {
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// One shape of a group drawn with one call: its place and colour (the mesh program's attributes
// 3 to 10).
struct Instance {
    glm::mat4 model;
    glm::mat3 normal;
    glm::vec4 color;
};
// 16 floats of model, 9 of normal matrix and 4 of colour make 29, or 116 bytes. Padding would
// still be skipped by the stride, but this layout is what the buffer is sized and read by.
static_assert(sizeof(Instance) == 29 * sizeof(float), "instances are tightly packed floats");

// Points the per-instance attributes of the bound vertex array at the instances from `first` on
// in the bound array buffer.
void PointInstances(std::size_t first) {
    // The start of a batch is given by moving the pointers, as OpenGL ES 3.0 has no draw call with
    // a base instance. A batch whose first instance is 10 starts 10 × 116 = 1160 bytes in. Each
    // matrix column is an attribute of its own, so column 2 of the model lies 32 bytes further.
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

// One shape's buffers with two vertex arrays over them: `vao` for single draws through uniforms,
// `instancedVao` for batches. `count` is the number of indices, three for a triangle.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLuint instancedVao = 0; // the same buffers with the per-instance attributes
    GLsizei count = 0;
};

// Describes the Vertex layout to the vertex array and array buffer bound at the moment. GL records
// the buffer with each pointer, so both must be bound before the call.
void PointVertices() {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
}

GpuMesh Upload(const MeshData& data) {
    GpuMesh mesh;
    glGenVertexArrays(1, &mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glGenBuffers(1, &mesh.ibo);
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding belongs to the vertex array, unlike the array buffer's. It is
    // therefore made while the array is bound, and made again for the second array below.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    PointVertices();
    glGenVertexArrays(1, &mesh.instancedVao);
    glBindVertexArray(mesh.instancedVao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    PointVertices();
    // A divisor of 1 moves these attributes on once per instance instead of once per vertex. Their
    // pointers are not set here: PointInstances sets them before each batch, and drawing from this
    // array without it has no instance data.
    for (GLuint location = 3; location <= 10; ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribDivisor(location, 1);
    }
    // Unbound so that later buffer bindings cannot change this mesh's index buffer.
    glBindVertexArray(0);
    mesh.count = static_cast<GLsizei>(data.indices.size());
    return mesh;
}

// Makes an RGBA8 texture; null pixels reserve the storage without filling it. The new texture is
// left bound to GL_TEXTURE_2D, which Pattern uses to add mipmaps, and which is why SetState binds
// its own texture on each draw.
GLuint MakeTexture(int width, int height, const void* pixels, bool repeat) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return texture;
}

// A cairo picture kept as a texture, painted again only when its digest changes.
struct CairoPicture {
    GLuint texture = 0;
    int width = 0, height = 0;
    std::uint64_t digest = 0;
    // Kept apart from the digest because 0 is a digest like others: a fresh picture must be
    // painted even when its first digest is 0.
    bool valid = false;
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr,
                                                                               cairo_surface_destroy};

    // True when it was painted.
    template <typename PaintFn>
    bool Update(int w, int h, std::uint64_t newDigest, PaintFn&& paint) {
        // The cheap way out for an unchanged picture: no cairo work and no upload. Size is
        // compared as well, since the digest need not contain it.
        if (valid && w == width && h == height && newDigest == digest) return false;
        // Surface and texture are replaced together, because UpdatePart copies between them at the
        // same coordinates.
        if (!surface || w != width || h != height) {
            surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
            if (texture) glDeleteTextures(1, &texture);
            texture = MakeTexture(w, h, nullptr, false);
            width = w;
            height = h;
        }
        UpdatePart(0, 0, w, h, newDigest, paint);
        valid = true;
        return true;
    }
    // Paints again only the rectangle x, y, w, h (pixels from the top left) of a picture that is
    // up to date elsewhere, and uploads only that part.
    template <typename PaintFn>
    void UpdatePart(int x, int y, int w, int h, std::uint64_t newDigest, PaintFn&& paint) {
        cairo_t* cr = cairo_create(surface.get());
        // The clip keeps both the clearing and the painting inside the rectangle. Clearing comes
        // first because elements are blended over what is there: without it, half-transparent ones
        // would grow darker with each repaint and old text would show through.
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetFontOptions(cr);
        paint(cr);
        cairo_destroy(cr);
        // Pending cairo drawing must reach the image's memory before GL reads it.
        cairo_surface_flush(surface.get());
        glBindTexture(GL_TEXTURE_2D, texture);
        // Lets GL cut the part out of the full picture without a copy. With rows 64 pixels long, a
        // part at x = 8, y = 2 starts at pixel 2 × 64 + 8 = 136. The stride is in bytes, so it is
        // divided by 4.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, cairo_image_surface_get_stride(surface.get()) / 4);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, x);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, y);
        // Cairo's bytes run B, G, R, A in memory but are uploaded as RGBA; the shaders swap them
        // back with .bgra when they sample.
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                        cairo_image_surface_get_data(surface.get()));
        // Put back to 0 because this is context-wide state: the next MakeTexture would otherwise
        // read its tightly packed pixels with this picture's row length.
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // The digest describes the whole picture. A caller that updates several parts passes the
        // same final digest for each and must finish them all.
        digest = newDigest;
    }
    // Frees the texture, which no destructor does, so it has to be called before the picture is
    // erased and while the context is current.
    void Release() {
        if (texture) glDeleteTextures(1, &texture);
        texture = 0;
        valid = false;
    }
};

// Where each overlay element was drawn last, so that a change repaints only its neighbourhood.
struct ElementMark {
    const SceneObject* object;
    std::uint64_t digest;
    glm::ivec4 box; // x0, y0, x1, y1 in device pixels from the top left
};

// One eye's picture before the lens. Colour is a texture because the lens shader samples it; depth
// is just tested, so a renderbuffer does.
struct EyeTarget {
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0;
};

// Where a view is seen from. The columns of `rotation` are the view's right, up and forward
// directions in the world: particles use the first two, depth sorting the third.
struct Eye {
    glm::mat4 view;
    glm::mat4 projection;
    glm::vec3 position;
    glm::mat3 rotation;
};

// One shape to draw this frame. The pointers borrow from the world, so items are good for the
// frame in which Gather made them.
struct DrawItem {
    const SceneObject* object;
    const Material* material;
    MeshShape shape;
    glm::mat4 model;
    float depth;
};

// The lights in the layout that the mesh shader's uniform arrays take. A position with w = 0 is a
// direction towards the light; w = 1 marks a point with a range.
struct LightSet {
    int count = 0;
    glm::vec3 ambient{0.35f};
    std::array<glm::vec4, kMaxLights> position{};
    std::array<glm::vec3, kMaxLights> color{};
    std::array<float, kMaxLights> range{};
};

template <typename Fn>
void ForEachActive(const SceneObject& object, Fn& fn) {
    // An inactive object ends the walk here: its children are not visited.
    if (!object.activeInHierarchy()) return;
    fn(object);
    for (const auto& child : object.children())
        ForEachActive(*child, fn);
}

template <typename Fn>
void ForEachObject(const World& world, Fn&& fn) {
    world.ForEachScene([&](const Scene& scene) {
        for (const auto& root : scene.roots())
            ForEachActive(*root, fn);
    });
}

// The object's first component of kind T that is enabled and not about to be destroyed, or null.
template <typename T>
const T* Enabled(const SceneObject& object) {
    // The engine's cached cast: a dynamic_cast for every component of every object, for every
    // kind the frame looks for, was a good part of drawing it.
    for (const auto& component : object.components())
        if (const T* c = detail::ComponentAs<T>(component.get()); c && c->enabled() && !c->destroyRequested())
            return c;
    return nullptr;
}

// The inverse of the viewer's own placement (rotate, then move), which takes world points into the
// view's space.
glm::mat4 ViewFrom(const glm::vec3& position, const glm::quat& rotation) {
    return glm::inverse(glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation));
}

} // namespace

struct GlRenderer::Impl {
    GLuint meshProgram = 0, screenProgram = 0, flatProgram = 0;
    GLuint screenVao = 0, screenVbo = 0;
    GLuint flatVao = 0, flatVbo = 0;
    // Filled for the listed shapes by Init; drawing looks shapes up here without uploading.
    std::map<MeshShape, GpuMesh> meshes;
    // A name that yields no pattern is kept with texture 0, so it is not generated again.
    std::unordered_map<std::string, GLuint> patterns;
    std::unordered_map<std::string, GLuint> pages;
    GLuint cameraFeed = 0;
    GLuint white = 0;
    CairoPicture overlay;
    // What `overlay` currently shows, element by element in drawing order. DrawOverlay compares
    // the new marks with these index by index, so they must be replaced whenever the picture is
    // brought up to date.
    std::vector<ElementMark> overlayMarks;
    CairoPicture hud;
    // Empty when there is no HUD.
    std::function<void(cairo_t*, int, int)> hudPaint;
    std::uint64_t hudDigest = 0;
    // Keyed by root canvas and rounded depth, one picture per layer. DrawWorldCanvases drops the
    // entries that a view did not meet.
    std::map<std::pair<const Canvas*, long>, CairoPicture> canvasPictures;
    EyeTarget eyeTarget;
    std::unordered_map<std::string, GLint> uniforms;
    // Points at the counts in the owning GlRenderer. It is set at the start of GlRenderer::Draw
    // and is null until then, so nothing that counts may run earlier.
    FrameStats* stats = nullptr;

    GLuint curveVao = 0, curveVbo = 0; // the strips of bent canvases

    // The mesh program's per-draw uniforms, and what they hold since UseMeshProgram, so that
    // a group that looks like the one before sets nothing.
    struct MeshUniforms {
        GLint model = -1, normalMatrix = -1, color = -1, textured = -1, lit = -1, uvTransform = -1,
              instanced = -1;
    } mesh;
    struct SurfaceState {
        // Values no draw can ask for, so the first SetState after a reset sends everything; NaN
        // does the same for the vector, being unequal even to itself.
        int instanced = -1, textured = -1, lit = -1;
        glm::vec4 uvTransform{std::numeric_limits<float>::quiet_NaN()};
    } surface;

    // What a group of shapes shares; its members differ only in place and colour.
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
        // A run in `instances`: `count` entries starting at `first`.
        std::size_t first = 0, count = 0;
    };
    // A view's groups, kept between frames for their storage. Opaque shapes are grouped by look
    // wherever they stand in the list (the depth buffer orders them); translucent ones only with
    // their neighbours in far-to-near order.
    std::vector<SurfaceKey> opaqueKeys;
    // Grows and is not cut back, so it can be longer than opaqueKeys; entries past that size are
    // left over from earlier views.
    std::vector<std::vector<Instance>> opaqueInstances;
    std::vector<Instance> instances;
    std::vector<Batch> opaqueBatches, blendedBatches;
    // Instances go to the next of a few buffers in turn (kept, their stores the size of the most
    // a view has needed).
    std::array<GLuint, 4> instanceBuffers{};
    // The size in bytes of each buffer's store, in step with instanceBuffers.
    std::array<std::size_t, 4> instanceCapacity{};
    std::size_t nextInstanceBuffer = 0;

    // Reticle dwell: what the gaze is on since when (unscaled seconds).
    const SceneObject* dwellTarget = nullptr;
    // When the gaze reached dwellTarget.
    double dwellSince = 0.0;

    // Looks up a uniform's location once and remembers it under the program's number and the name,
    // as in "3uModel". A name the driver does not know gives -1, which is remembered too and which
    // glUniform calls ignore.
    GLint U(GLuint program, const char* name) {
        const std::string key = std::to_string(program) + name;
        auto it = uniforms.find(key);
        if (it != uniforms.end()) return it->second;
        return uniforms[key] = glGetUniformLocation(program, name);
    }

    // Builds what frames share: programs, the screen and flat vertex arrays, meshes and the white
    // texture. It stops at the first program that fails, before the other objects exist, so
    // nothing may be drawn after an error.
    std::string Init() {
        std::string error;
        if (!(meshProgram = Link(kMeshVertex, kMeshFragment, error))) return error;
        if (!(screenProgram = Link(kScreenVertex, kScreenFragment, error))) return error;
        if (!(flatProgram = Link(kFlatVertex, kFlatFragment, error))) return error;
        // Two triangles that cover normalised device coordinates from -1 to 1, that is, the whole
        // viewport.
        const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
        glGenVertexArrays(1, &screenVao);
        glGenBuffers(1, &screenVbo);
        glBindVertexArray(screenVao);
        glBindBuffer(GL_ARRAY_BUFFER, screenVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenVertexArrays(1, &flatVao);
        glGenBuffers(1, &flatVbo);
        glBindVertexArray(flatVao);
        glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
        // The buffer is still empty here. The vertex array remembers which buffer to read, and
        // DrawReticle fills it for each ring.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(static_cast<GLsizei>(instanceBuffers.size()), instanceBuffers.data());
        const std::pair<GLint*, const char*> locations[] = {{&mesh.model, "uModel"},
                                                            {&mesh.normalMatrix, "uNormalMatrix"},
                                                            {&mesh.color, "uColor"},
                                                            {&mesh.textured, "uTextured"},
                                                            {&mesh.lit, "uLit"},
                                                            {&mesh.uvTransform, "uUvTransform"},
                                                            {&mesh.instanced, "uInstanced"}};
        for (const auto& [location, name] : locations)
            *location = U(meshProgram, name);
        // A shape that is looked up but missing from this list would get an empty GpuMesh from the
        // map and draw nothing, so a new shape has to be added here. MeshShape::None has a mesh as
        // well: it is the marker for renderers without a filter.
        for (MeshShape shape : {MeshShape::None, MeshShape::Sphere, MeshShape::Box, MeshShape::Capsule,
                                MeshShape::Cylinder, MeshShape::Plane, MeshShape::Quad})
            meshes[shape] = Upload(BuildMesh(shape));
        const std::uint8_t whitePixel[4] = {255, 255, 255, 255};
        // Stands in when a draw has no texture, so that the sampler has something complete to
        // read.
        white = MakeTexture(1, 1, whitePixel, true);
        return {};
    }

    GLuint Pattern(const std::string& name) {
        auto it = patterns.find(name);
        if (it != patterns.end()) return it->second;
        TextureImage image = GeneratePattern(name);
        // A width of 0 means there is no such pattern. The shape is then drawn in its plain
        // colour, since SetState treats texture 0 as untextured.
        GLuint texture = image.width ? MakeTexture(image.width, image.height, image.rgba.data(), true) : 0;
        if (texture) {
            // Works on the texture that MakeTexture has just left bound. Patterns repeat, often
            // far away, and would flicker without the smaller levels.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        }
        return patterns[name] = texture;
    }

    // Like Pattern, but clamped at the edges and without mipmaps: a page is shown once, not tiled.
    GLuint Page(const std::string& name) {
        auto it = pages.find(name);
        if (it != pages.end()) return it->second;
        TextureImage image = GeneratePage(name);
        return pages[name] = MakeTexture(image.width, image.height, image.rgba.data(), false);
    }

    // Counts one draw call; three indices make a triangle.
    void Count(GLsizei indices) {
        ++stats->drawCalls;
        stats->triangles += indices / 3;
    }

    // Starts a view: selects the mesh program and sends what its draws share. It has to run again
    // after another program has been used, because SetState and DrawMesh set uniforms of whichever
    // program is active.
    void UseMeshProgram(const Eye& eye, const LightSet& lights) {
        glUseProgram(meshProgram);
        const glm::mat4 viewProjection = eye.projection * eye.view;
        glUniformMatrix4fv(U(meshProgram, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(U(meshProgram, "uAmbient"), 1, glm::value_ptr(lights.ambient));
        glUniform3fv(U(meshProgram, "uEye"), 1, glm::value_ptr(eye.position));
        glUniform1i(U(meshProgram, "uLightCount"), lights.count);
        // The arrays are sent at full length, unused places included; uLightCount keeps the shader
        // from reading past the real lights.
        glUniform4fv(U(meshProgram, "uLightPosition"), kMaxLights, glm::value_ptr(lights.position[0]));
        glUniform3fv(U(meshProgram, "uLightColor"), kMaxLights, glm::value_ptr(lights.color[0]));
        glUniform1fv(U(meshProgram, "uLightRange"), kMaxLights, lights.range.data());
        glUniform1i(U(meshProgram, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        // Forgets what was sent before, so this view's first draw sets each part of the state
        // again.
        surface = SurfaceState{};
    }

    // The per-draw state of the mesh program, each part set only when it changes.
    void SetState(int instanced, GLuint texture, int textured, bool lit, const glm::vec4& uvTransform) {
        if (surface.instanced != instanced) glUniform1i(mesh.instanced, surface.instanced = instanced);
        // `textured` says how to read the texture if there is one; without one the shader is told
        // not to sample.
        const int kind = texture ? textured : 0;
        if (surface.textured != kind) glUniform1i(mesh.textured, surface.textured = kind);
        if (surface.lit != int(lit)) glUniform1i(mesh.lit, surface.lit = int(lit));
        if (!(surface.uvTransform == uvTransform))
            glUniform4fv(mesh.uvTransform, 1, glm::value_ptr(surface.uvTransform = uvTransform));
        // Bound every time: pictures and patterns bind their textures when they are made.
        glBindTexture(GL_TEXTURE_2D, texture ? texture : white);
    }

    // For one shape drawn alone (DrawMesh).
    void SetSurface(const glm::vec4& color, GLuint texture, int textured, bool lit, glm::vec4 uvTransform) {
        // The colour is sent on each call and not remembered, unlike the state below. State and
        // colour are both needed before DrawMesh.
        glUniform4fv(mesh.color, 1, glm::value_ptr(color));
        SetState(0, texture, textured, lit, uvTransform);
    }

    void DrawMesh(MeshShape shape, const glm::mat4& model) {
        const GpuMesh& gpu = meshes[shape];
        glUniformMatrix4fv(mesh.model, 1, GL_FALSE, glm::value_ptr(model));
        // The inverse transpose keeps normals at right angles to the surface when the scale is
        // uneven: a scale of 2 along x becomes 0.5 for the normal's x. The length may change, and
        // the shader normalises it again.
        const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
        glUniformMatrix3fv(mesh.normalMatrix, 1, GL_FALSE, glm::value_ptr(normal));
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.count, GL_UNSIGNED_SHORT, nullptr);
        Count(gpu.count);
    }

    static glm::vec4 ColorOf(const glm::vec4& c) { return {Unit(c.r), Unit(c.g), Unit(c.b), Unit(c.a)}; }

    // Works out the normal matrix once per shape, the same way as DrawMesh does for a single one.
    static Instance InstanceOf(const glm::mat4& model, const glm::vec4& color) {
        return {model, glm::transpose(glm::inverse(glm::mat3(model))), color};
    }

    // The look that decides whether two shapes can share a draw call. Colour is left out because
    // it travels with the instance. Asking for the pattern may create and bind a texture, so this
    // runs before the batches are drawn.
    SurfaceKey KeyOf(const DrawItem& item) {
        const Material& m = *item.material;
        return {
            item.shape, m.mainTexture.empty() ? 0 : Pattern(m.mainTexture), !m.unlit,
            glm::vec4(m.GetTextureScale(Material::kMainTexture), m.GetTextureOffset(Material::kMainTexture))};
    }

    // Opaque shapes by look, in the order each look first comes.
    void GroupOpaque(const std::vector<const DrawItem*>& opaque) {
        // Looks A, A, B, A give instances A A A B and two batches, 0 to 2 and 3. The order among
        // opaque shapes may change like this because the depth buffer decides what is seen.
        opaqueKeys.clear();
        std::size_t last = 0;
        for (const DrawItem* item : opaque) {
            const SurfaceKey key = KeyOf(*item);
            // Tries the previous shape's group first, as neighbours often look alike; the search
            // through the other groups follows when that misses.
            std::size_t group = last;
            if (group >= opaqueKeys.size() || !(opaqueKeys[group] == key)) {
                group = 0;
                while (group < opaqueKeys.size() && !(opaqueKeys[group] == key))
                    ++group;
                if (group == opaqueKeys.size()) {
                    opaqueKeys.push_back(key);
                    // One list is added at most, as groups are made one at a time. A list used
                    // before is cleared instead, which keeps its storage.
                    if (opaqueInstances.size() <= group) opaqueInstances.emplace_back();
                    opaqueInstances[group].clear();
                }
            }
            last = group;
            opaqueInstances[group].push_back(InstanceOf(item->model, ColorOf(item->material->color)));
        }
        // Copies the groups one after another, so that each batch is one unbroken run in
        // `instances`.
        for (std::size_t group = 0; group < opaqueKeys.size(); ++group) {
            opaqueBatches.push_back({opaqueKeys[group], instances.size(), opaqueInstances[group].size()});
            instances.insert(instances.end(), opaqueInstances[group].begin(), opaqueInstances[group].end());
        }
    }

    // One more instance drawn after everything before it: joins the last group when it looks
    // the same.
    void AppendBlended(const SurfaceKey& key, const Instance& instance) {
        // Far to near, the looks A, A, B, A give three batches, not two: moving the last A forward
        // would blend it in the wrong order. The check on the end of the run also keeps a batch
        // from growing across instances that belong to another list.
        if (blendedBatches.empty() || !(blendedBatches.back().key == key) ||
            blendedBatches.back().first + blendedBatches.back().count != instances.size())
            blendedBatches.push_back({key, instances.size(), 0});
        ++blendedBatches.back().count;
        instances.push_back(instance);
    }

    // The view's instances into the next buffer, grown when they do not fit.
    void UploadInstances() {
        // Takes the four buffers in turn, so the one filled now is less likely to be still in use
        // by an earlier view.
        const GLuint buffer = instanceBuffers[nextInstanceBuffer];
        std::size_t& capacity = instanceCapacity[nextInstanceBuffer];
        nextInstanceBuffer = (nextInstanceBuffer + 1) % instanceBuffers.size();
        // Bound even when there is nothing to upload. DrawBatches counts on this binding, and
        // binding textures or vertex arrays in between leaves it alone.
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        const std::size_t bytes = instances.size() * sizeof(Instance);
        if (!bytes) return;
        // The store is given up before it is filled (the driver hands a free one back): filling
        // a store still in use waits for the rasteriser, and crashed Mesa's no-op driver.
        capacity = std::max(bytes, capacity);
        // Asks for the full capacity, so a store does not shrink when a view has fewer shapes;
        // just the used bytes are then filled.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    }

    // Draws batches from the instance buffer bound by UploadInstances.
    void DrawBatches(const std::vector<Batch>& batches) {
        for (const Batch& batch : batches) {
            const GpuMesh& gpu = meshes[batch.key.shape];
            SetState(1, batch.key.texture, 1, batch.key.lit, batch.key.uvTransform);
            // Bound before PointInstances, which writes its pointers into the bound vertex array.
            // Swapping the two would redirect the previous mesh.
            glBindVertexArray(gpu.instancedVao);
            PointInstances(batch.first);
            glDrawElementsInstanced(GL_TRIANGLES, gpu.count, GL_UNSIGNED_SHORT, nullptr,
                                    static_cast<GLsizei>(batch.count));
            ++stats->drawCalls;
            // Widened before multiplying, so that large groups do not overflow an int.
            stats->triangles += static_cast<long long>(gpu.count / 3) * static_cast<long long>(batch.count);
        }
    }

    void DrawScreenPicture(GLuint texture, int mode) {
        // Fills the current viewport with a texture; `mode` picks the branch of the screen shader.
        // Depth test and blending are up to the caller, and the mesh program is no longer active
        // afterwards.
        glUseProgram(screenProgram);
        glUniform1i(U(screenProgram, "uMode"), mode);
        glUniform1i(U(screenProgram, "uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(screenVao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        Count(6);
    }

    // What a frame draws, found in one walk over the world: the lights, the page the tracker
    // found (AR mode), the shapes (their depth set for each eye) and the particle systems.
    struct Contents {
        // The walk's results, shared by both eyes. They point into the world and are replaced by
        // the next Gather.
        LightSet lights;
        const ImageTargetBehaviour* page = nullptr;
        std::vector<DrawItem> items;
        std::vector<const SceneObject*> emitters;
    } contents;

    void Gather(const World& world) {
        // Starts from default lights and empty lists; clearing the vectors keeps their storage for
        // this frame.
        contents.lights = LightSet{};
        contents.page = nullptr;
        contents.items.clear();
        contents.emitters.clear();
        world.ForEachScene([&](const Scene& scene) {
            for (const auto& root : scene.roots())
                GatherFrom(*root, false);
        });
        LightSet& set = contents.lights;
        // With no light found, the default ambient of 0.35 stays and this one light of 0.7 is
        // added. With lights of its own the scene gets an ambient of 0.3.
        if (set.count == 0) {
            // A scene without lights is still seen in the round: a soft key light from above.
            set.count = 1;
            set.position[0] = glm::vec4(glm::normalize(glm::vec3(0.35f, 0.85f, -0.4f)), 0.0f);
            set.color[0] = glm::vec3(0.7f);
        } else {
            set.ambient = glm::vec3(0.3f);
        }
    }

    // A renderer whose MeshFilter names no shape is drawn by its parts (renderers below it):
    // while it is disabled they are hidden too, so a character shows and hides as one.
    void GatherFrom(const SceneObject& object, bool hidden) {
        if (!object.activeInHierarchy()) return;
        LightSet& set = contents.lights;
        // Lights beyond the fourth, in the order of the walk, are ignored. A negative intensity
        // counts as 0, so no light darkens the scene.
        if (const Light* light = Enabled<Light>(object); light && set.count < kMaxLights) {
            const int i = set.count++;
            set.color[i] = glm::vec3(light->color) * std::max(light->intensity, 0.0f);
            // The shader wants the direction towards the light, which is against the way a
            // directional light shines.
            if (light->type == LightType::Directional)
                set.position[i] = glm::vec4(-object.transform().forward(), 0.0f);
            else
                set.position[i] = glm::vec4(object.transform().position(), 1.0f);
            // The shader divides by the range, so it must not reach 0.
            set.range[i] = std::max(light->range, 0.001f);
        }
        if (!contents.page)
            if (const auto* target = Enabled<ImageTargetBehaviour>(object); target && target->isFound())
                contents.page = target;
        const ParticleSystem* system = Enabled<ParticleSystem>(object);
        // Remembered even when `hidden` is true: hiding a character's parts does not hide particle
        // systems below it.
        if (system && system->particleCount() > 0) contents.emitters.push_back(&object);
        if (!hidden) {
            const auto* filter = object.GetComponent<MeshFilter>();
            const Renderer* renderer = Enabled<Renderer>(object);
            if (filter && filter->mesh == MeshShape::None) {
                // True when the object has a Renderer but no enabled one. `hidden` is this call's
                // own copy: it passes down to the children below and leaves siblings alone.
                hidden = !renderer && object.GetComponent<Renderer>();
            } else if (renderer && !object.GetComponent<ParticleSystem>()) {
                // Material and shape are looked up once here; depth stays 0 until DrawScene knows
                // the eye.
                const MeshShape shape = filter ? filter->mesh : MeshShape::None;
                // A marker (no filter) keeps its size whatever the object's scale.
                const glm::mat4 model = filter
                                            ? object.transform().localToWorldMatrix()
                                            : glm::translate(glm::mat4(1.0f), object.transform().position());
                contents.items.push_back({&object, &renderer->sharedMaterial(), shape, model, 0.0f});
            }
        }
        for (const auto& child : object.children())
            GatherFrom(*child, hidden);
    }

    // The phone's stand-in pose over a found page, looking down at it.
    static void ArPose(const SceneObject& page, glm::vec3& position, glm::quat& rotation) {
        // For a page at the origin with scale 1 and its forward along +z, the eye stands at (0,
        // 3.4, -4.6) and looks at (0, 0.55, 0). The offsets grow with the page's scale, so the
        // page fills the same part of the view at other sizes.
        const glm::vec3 centre = page.transform().position();
        const glm::vec3 scale = page.transform().lossyScale();
        const float size = std::max(std::abs(scale.x), 0.0001f);
        // From the page's lower edge (-z), where a reader holds the phone.
        glm::vec3 side = -page.transform().forward();
        side.y = 0.0f;
        // When the page faces straight up or down along its forward, nothing is left after
        // flattening; normalising that would give NaN, so -z is used.
        side = glm::length(side) > 1e-4f ? glm::normalize(side) : glm::vec3(0, 0, -1);
        position = centre + (side * 4.6f + glm::vec3(0.0f, 3.4f, 0.0f)) * size;
        const glm::vec3 lookAt = centre + glm::vec3(0.0f, 0.55f, 0.0f) * size;
        rotation = glm::quatLookAtLH(glm::normalize(lookAt - position), glm::vec3(0, 1, 0));
    }

    // Every live particle as a camera-facing square (a quad instance), after the translucent
    // shapes, in the order of their systems.
    void CollectParticles(const Eye& eye) {
        const glm::vec3 right = eye.rotation[0], up = eye.rotation[1];
        // One key for all particles, so those that follow each other go into a single batch. Unlit
        // and untextured, they show their tint alone.
        const SurfaceKey key{MeshShape::Quad, 0, false, glm::vec4(1, 1, 0, 0)};
        for (const SceneObject* emitter : contents.emitters) {
            const SceneObject& object = *emitter;
            const ParticleSystem* system = Enabled<ParticleSystem>(object);
            const Renderer* renderer = Enabled<Renderer>(object);
            // A system without an enabled renderer gets a warm yellow.
            const glm::vec4 color =
                renderer ? renderer->sharedMaterial().color : glm::vec4(1.0f, 0.9f, 0.6f, 1.0f);
            const glm::vec3 origin = object.transform().position();
            // Far effects (fireworks over the sea) keep a size that reads: at least about a
            // hundredth of their distance, and a spread to match.
            const float distance = glm::length(origin - eye.position);
            // At a distance of 100 the third term is 8, so an emitter of scale 1 is drawn eight
            // times as large; close by, at distance 5, its own scale wins over 0.4.
            const float scale =
                std::max({std::abs(object.transform().lossyScale().x), 0.01f, distance * 0.08f});
            const glm::vec4 tint = ColorOf(color);
            const auto particles = system->particles();
            // As many as a 16-bit index buffer of squares held.
            const std::size_t shown = std::min<std::size_t>(particles.size(), 16383);
            for (std::size_t i = 0; i < shown; ++i) {
                const Particle& p = particles[i];
                // A direction of its own for each particle, spread over the upper sphere.
                const float a = static_cast<float>(i) * 2.39996f;
                // Direction depends on the index alone, so a particle keeps its course from frame
                // to frame while it keeps its place in the list. The first one gives z = 1 and
                // goes straight up; the second gives z of about 0.01 and leaves almost level.
                const float z = 1.0f - 1.6f * std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
                const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
                // The height is folded to lie between 0.2 and 1, so particles start upwards.
                const glm::vec3 dir(std::cos(a) * r, std::abs(z) * 0.8f + 0.2f, std::sin(a) * r);
                // The share of life used up; a lifetime of 0 counts as just born instead of
                // dividing by it.
                const float life = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 0.0f;
                // Straight flight with a growing fall: at scale 1 and age 1 a particle has gone
                // 1.8 along its direction and sunk by 0.4.
                const glm::vec3 at =
                    origin + dir * (1.8f * p.age * scale) - glm::vec3(0, 0.4f * p.age * p.age * scale, 0);
                // Half the square's side. It shrinks over the life from 0.09 to 0.036 at scale 1.
                const float size = 0.09f * scale * (1.0f - 0.6f * life);
                // The quad spans -0.5..0.5: its corners land at ±size along right and up.
                glm::mat4 model(1.0f);
                model[0] = glm::vec4(right * (2.0f * size), 0.0f);
                model[1] = glm::vec4(up * (2.0f * size), 0.0f);
                model[3] = glm::vec4(at, 1.0f);
                // The normal matrix can stay the identity because the key is unlit.
                AppendBlended(key, {model, glm::mat3(1.0f), tint});
            }
        }
    }

    // A layer of a bent canvas: its picture (canvas points lo..hi) laid on the layer's cylinder as
    // a strip of narrow flat columns, a few degrees each, so that the bend reads as smooth.
    void DrawCurvedPicture(const CanvasCurve& curve, float depth, glm::vec2 lo, glm::vec2 hi,
                           GLuint texture) {
        // A picture spanning 88 degrees of the cylinder needs 88 / 2.5 = 35.2, so 36 columns. The
        // upper bound keeps a tiny radius from asking for an endless strip, and the lower one
        // keeps at least one column.
        constexpr float kColumnRadians = 2.5f * std::numbers::pi_v<float> / 180.0f;
        const float span = (hi.x - lo.x) / curve.radius;
        const int columns = std::clamp(static_cast<int>(std::ceil(span / kColumnRadians)), 1, 4096);
        std::vector<Vertex> strip;
        strip.reserve(static_cast<std::size_t>(columns + 1) * 2);
        for (int i = 0; i <= columns; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(columns);
            const float x = lo.x + (hi.x - lo.x) * u;
            const glm::vec3 normal = curve.NormalAt(x);
            // Upper point, then lower point at each column edge: that order makes a triangle
            // strip. The texture's v is 0 at the top, as cairo's first row is the upper one.
            strip.push_back({curve.ToWorld(x, hi.y, depth), normal, {u, 0.0f}});
            strip.push_back({curve.ToWorld(x, lo.y, depth), normal, {u, 1.0f}});
        }
        // Made on first use. The attribute pointers stay valid although the buffer is refilled for
        // each strip, because they refer to the buffer and not to its store.
        if (!curveVao) {
            glGenVertexArrays(1, &curveVao);
            glGenBuffers(1, &curveVbo);
            glBindVertexArray(curveVao);
            glBindBuffer(GL_ARRAY_BUFFER, curveVbo);
            PointVertices();
        }
        // The strip's points are already in world space, so model and normal matrices are the
        // identity. They must still be sent, as the last DrawMesh left its own there.
        SetSurface(glm::vec4(1.0f), texture, 2, false, glm::vec4(1, 1, 0, 0));
        glUniformMatrix4fv(U(meshProgram, "uModel"), 1, GL_FALSE, glm::value_ptr(glm::mat4(1.0f)));
        glUniformMatrix3fv(U(meshProgram, "uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(glm::mat3(1.0f)));
        glBindVertexArray(curveVao);
        glBindBuffer(GL_ARRAY_BUFFER, curveVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strip.size() * sizeof(Vertex)), strip.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size()));
        // Counted as if indexed: each column is two triangles, or six indices.
        Count(static_cast<GLsizei>(columns) * 6);
    }

    // World-space canvases: each root canvas painted into its own picture, laid on its rectangle
    // (bent canvases on their cylinder).
    void DrawWorldCanvases(World& world, const Eye& eye) {
        // Expects blending on and the mesh program in use, as DrawScene leaves them. It groups
        // elements into layers, sorts these, refreshes the pictures that changed and lays each one
        // in the world.
        auto* ui = world.FindSystem<PointerEventSystem>();
        if (!ui) return;
        std::vector<DrawnElement> all = CollectElements(*ui, CanvasRenderMode::WorldSpace);
        if (all.empty()) return;
        // One picture per plane of a root canvas: its elements grouped by how far in front of
        // the canvas they stand (menus stack panels at depths of their own).
        struct Layer {
            const Canvas* canvas;
            long depth; // canvas units along the canvas's forward
            std::vector<DrawnElement> elements;
            float distance = 0.0f;  // from the eye, for drawing far to near
            bool overScene = false; // a gaze reticle's: drawn last, over everything
        };
        // Finds the layer for a canvas and depth; the layers themselves stay in a vector so that
        // they can be sorted. It is not valid after the sort.
        std::map<std::pair<const Canvas*, long>, std::size_t> index;
        std::vector<Layer> layers;
        for (const DrawnElement& e : all) {
            const Canvas* canvas = CanvasOf(*e.object);
            if (canvas) canvas = canvas->rootCanvas();
            if (!canvas) continue;
            const Transform& frame = canvas->sceneObject().transform();
            const float unit = std::abs(frame.lossyScale().x);
            // A canvas scaled to 0, or to something not finite, has no plane to draw on, and the
            // divisions by `unit` below would fail.
            if (!(unit > 0.0f) || !std::isfinite(unit)) continue;
            const std::array<glm::vec3, 4> c = e.object->GetComponent<RectTransform>()->GetWorldCorners();
            const glm::vec3 centre = (c[0] + c[2]) * 0.5f;
            // Distance from the canvas plane in canvas units: with 0.01 world units per canvas
            // unit, an element 0.05 in front is at 5.
            const float d = glm::dot(centre - frame.position(), glm::normalize(frame.forward())) / unit;
            if (!std::isfinite(d)) continue;
            // Rounding puts elements at 4.6 and 5.3 into the same layer, which is then drawn at
            // exactly 5.
            const auto key = std::make_pair(canvas, std::lround(d));
            auto [it, added] = index.try_emplace(key, layers.size());
            if (added) {
                const bool reticle = GazeReticle::Above(canvas->sceneObject()) != nullptr;
                // The layer's distance is that of the first element met, which is enough to order
                // whole layers.
                layers.push_back({canvas, key.second, {}, glm::length(centre - eye.position), reticle});
            }
            layers[it->second].elements.push_back(e);
        }
        // Reticle layers go last, the others far to near so that nearer ones blend over them.
        // Stable, so layers at equal distance keep the order in which they were collected.
        std::stable_sort(layers.begin(), layers.end(), [](const Layer& a, const Layer& b) {
            if (a.overScene != b.overScene) return b.overScene;
            return a.distance > b.distance;
        });
        std::map<std::pair<const Canvas*, long>, bool> shown;
        for (const Layer& layer : layers) {
            const Canvas* canvas = layer.canvas;
            // Noted before the size checks, so a layer that is skipped below keeps its picture.
            shown[{canvas, layer.depth}] = true;
            // Stays off for the rest of the loop: the sort has put nothing but reticle layers
            // after the first one.
            if (layer.overScene) glDisable(GL_DEPTH_TEST);
            // The picture covers what the layer's elements cover in its plane: a root canvas's
            // own rectangle may be empty, its elements laid out around it.
            const Transform& frame = canvas->sceneObject().transform();
            const float unit = std::abs(frame.lossyScale().x); // world units per canvas unit
            const glm::vec3 normal = glm::normalize(frame.forward());
            const glm::vec3 origin = frame.position() + normal * (static_cast<float>(layer.depth) * unit);
            const glm::vec3 ax = glm::normalize(frame.right()), ay = glm::normalize(frame.up());
            const auto& elements = layer.elements;
            // Starts inside out. If no corner is finite, the size comes out negative and the layer
            // is skipped.
            glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
            for (const DrawnElement& e : elements)
                for (const glm::vec3& corner : e.object->GetComponent<RectTransform>()->GetWorldCorners()) {
                    const glm::vec2 uv(glm::dot(corner - origin, ax) / unit,
                                       glm::dot(corner - origin, ay) / unit);
                    if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) continue;
                    lo = glm::min(lo, uv);
                    hi = glm::max(hi, uv);
                }
            const glm::vec2 size = hi - lo;
            if (!(size.x > 0.0f) || !(size.y > 0.0f) || size.x > 1e6f || size.y > 1e6f) continue;
            // Two pixels per canvas unit where that fits: 400 × 300 units become 800 × 600 pixels.
            // A layer 2048 units wide is held to 0.5 per unit, giving 1024.
            const float perUnit =
                std::min(2.0f, static_cast<float>(kMaxCanvasTexture) / std::max(size.x, size.y));
            const int tw = std::max(1, static_cast<int>(size.x * perUnit));
            const int th = std::max(1, static_cast<int>(size.y * perUnit));
            CairoPicture& picture = canvasPictures[{canvas, layer.depth}];
            // The plane's place and directions are mixed in as well, because the painter below
            // maps points through them. A canvas that moves is therefore painted again, one at
            // rest is not.
            std::uint64_t digest = Digest(elements, 0);
            for (float k : {origin.x, origin.y, origin.z, ax.x, ax.y, ax.z, ay.x, ay.y, ay.z, unit})
                digest = (digest ^ std::hash<float>{}(k)) * 1099511628211ull;
            if (picture.Update(tw, th, digest, [&](cairo_t* cr) {
                    PaintElements(cr, elements, [&](const glm::vec3& p) -> std::optional<DevicePoint> {
                        const double u = glm::dot(p - origin, ax) / unit, v = glm::dot(p - origin, ay) / unit;
                        if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
                        // Shifts the layer's upper left corner to pixel (0, 0) and turns v round,
                        // as cairo counts rows downwards.
                        return DevicePoint((u - lo.x) * perUnit, (hi.y - v) * perUnit);
                    });
                }))
                ++stats->canvasesRepainted;
            // The picture's rows run from the top: v = 0 at the upper edge.
            if (const auto curve = CurveOf(*canvas); curve && curve->Bends(static_cast<float>(layer.depth))) {
                DrawCurvedPicture(*curve, static_cast<float>(layer.depth), lo, hi, picture.texture);
                continue;
            }
            // The picture's width and height as vectors in the world.
            const glm::vec3 ex = ax * size.x * unit, ey = ay * size.y * unit;
            const glm::vec3 upperLeft = origin + (ax * lo.x + ay * hi.y) * unit;
            glm::mat4 model(1.0f);
            // Maps (0, 0) to the upper left corner and (1, 1) to the lower right: x runs along the
            // width and y, negated, down the height, which matches the picture's rows.
            model[0] = glm::vec4(ex, 0.0f);
            model[1] = glm::vec4(-ey, 0.0f);
            model[2] = glm::vec4(normal, 0.0f);
            model[3] = glm::vec4(upperLeft, 1.0f);
            SetSurface(glm::vec4(1.0f), picture.texture, 2, false, glm::vec4(1, 1, 0, 0));
            // The quad mesh spans -0.5..0.5: move it to 0..1 with uv (0,0) at the upper left.
            DrawMesh(MeshShape::Quad, model * glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)));
        }
        // Turned on again in case a reticle layer switched it off.
        glEnable(GL_DEPTH_TEST);
        // Pictures of canvases no longer shown are dropped.
        for (auto it = canvasPictures.begin(); it != canvasPictures.end();)
            if (!shown.count(it->first)) {
                // The texture has to go before the entry is erased. A canvas that comes back gets
                // a new picture.
                it->second.Release();
                it = canvasPictures.erase(it);
            } else {
                ++it;
            }
    }

    // The engine's own reticle, for views whose scenes bring none (GazeReticle.h).
    void DrawReticle(const World& world, float aspect) {
        if (GazeReticle::AnyShown(world)) return;
        // The pointer that casts shows its target; without an XR system, any enabled one.
        const auto* xr = world.FindSystem<XrSystem>();
        const GazePointer* pointer = xr ? xr->activePointer() : nullptr;
        if (!pointer)
            ForEachObject(world, [&](const SceneObject& object) {
                // Takes the first one the walk meets; the rest of the walk leaves it alone.
                if (!pointer) pointer = Enabled<GazePointer>(object);
            });
        if (!pointer) return;
        const SceneObject* target = pointer->target();
        const double now = Time::state().unscaledTime;
        // The time starts over when the gaze moves to something else, or to nothing. In stereo the
        // second eye finds the target unchanged and keeps the start time.
        if (target != dwellTarget) {
            dwellTarget = target;
            dwellSince = now;
        }
        const float dwell =
            target ? static_cast<float>(std::clamp((now - dwellSince) / kDwellSeconds, 0.0, 1.0)) : 0.0f;
        const float radius = target ? 0.035f : 0.02f; // of the view's height; grows over a target
        // Draws a ring, or the first part of one, as a strip between two radii. It begins at the
        // top and runs clockwise: with a fraction of 0.25 it takes 12 of the 48 segments and ends
        // at the right.
        auto ring = [&](float inner, float outer, float fraction, const glm::vec4& color) {
            std::vector<float> strip;
            const int segments = 48;
            const int last = std::max(1, static_cast<int>(std::ceil(segments * fraction)));
            for (int s = 0; s <= last; ++s) {
                const float a = std::numbers::pi_v<float> * 0.5f -
                                2.0f * std::numbers::pi_v<float> * fraction * static_cast<float>(s) / last;
                for (float rr : {outer, inner}) {
                    // Divided by the aspect so that the ring is round in a view that is wider than
                    // high.
                    strip.push_back(std::cos(a) * rr / aspect);
                    strip.push_back(std::sin(a) * rr);
                }
            }
            glUseProgram(flatProgram);
            glUniform4fv(U(flatProgram, "uColor"), 1, glm::value_ptr(color));
            glBindVertexArray(flatVao);
            glBindBuffer(GL_ARRAY_BUFFER, flatVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strip.size() * sizeof(float)), strip.data(),
                         GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size() / 2));
            // A strip of n points makes n - 2 triangles, given here as indices for Count.
            Count(static_cast<GLsizei>(strip.size() / 2 - 2) * 3);
        };
        glDisable(GL_DEPTH_TEST);
        // Over a target this is 0.07, with the white ring from 0.0385 to 0.07. The blue one lies
        // slightly inside it, so a white rim stays visible as it fills.
        const float r = radius * 2.0f; // NDC spans 2
        ring(r * 0.55f, r, 1.0f, glm::vec4(1.0f, 1.0f, 1.0f, 0.9f));
        if (dwell > 0.0f) ring(r * 0.6f, r * 0.95f, dwell, glm::vec4(0.2f, 0.75f, 1.0f, 1.0f));
    }

    // Draws one view into the bound framebuffer and viewport, back to front where blending needs
    // it: camera picture, page, opaque shapes, translucent shapes and particles, canvases,
    // reticle. It runs once per eye and sets the GL state it needs, whatever the last view left.
    void DrawScene(World& world, const Camera& camera, const Eye& eye, const ImageTargetBehaviour* page,
                   const LightSet& lights, float aspect) {
        glClearColor(Unit(camera.backgroundColor.r), Unit(camera.backgroundColor.g),
                     Unit(camera.backgroundColor.b), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // Drawn without the depth test, so it leaves the cleared depth as it is and the scene
        // appears in front of it.
        if (page) {
            if (!cameraFeed) {
                TextureImage feed = GenerateCameraFeed();
                cameraFeed = MakeTexture(feed.width, feed.height, feed.rgba.data(), false);
            }
            DrawScreenPicture(cameraFeed, 1);
        }
        glEnable(GL_DEPTH_TEST);
        // LEQUAL lets something drawn later at the same depth show, which flat things in one plane
        // need.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        // After the camera picture, which uses the screen program.
        UseMeshProgram(eye, lights);
        if (page) {
            const SceneObject& object = page->sceneObject();
            const glm::mat4 model = object.transform().localToWorldMatrix() *
                                    glm::scale(glm::mat4(1.0f), glm::vec3(kPageSize.x, 1.0f, kPageSize.y));
            // The picture's top row at the page's far edge (+z).
            SetSurface(glm::vec4(1.0f), Page(page->targetName), 1, true, glm::vec4(1, -1, 0, 1));
            // A hair under the content, so feet on the page are not lost in it.
            DrawMesh(MeshShape::Plane, glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.002f, 0)) * model);
        }
        std::vector<const DrawItem*> opaque, translucent;
        for (DrawItem& item : contents.items) {
            // Distance along the view's forward direction, not straight to the eye; it differs
            // between the eyes, so it is set again for each.
            item.depth = glm::dot(glm::vec3(item.model[3]) - eye.position, eye.rotation[2]);
            // Skips markers at or behind the eye, which would fill the view: with a near plane of
            // 0.3, those nearer than 0.15. Shapes with a filter stay, since a large one can reach
            // into view from behind.
            if (item.depth < camera.nearClipPlane * 0.5f && item.shape == MeshShape::None) continue;
            (item.material->color.a < 0.999f ? translucent : opaque).push_back(&item);
        }
        // Far to near, as blending needs. Equal depths keep the order of the walk, so the picture
        // does not flicker between frames.
        std::stable_sort(translucent.begin(), translucent.end(),
                         [](const DrawItem* a, const DrawItem* b) { return a->depth > b->depth; });
        // Shapes that look alike go in one call each: first the opaque, then the translucent
        // far to near and the particles, from one buffer of instances.
        instances.clear();
        opaqueBatches.clear();
        blendedBatches.clear();
        // Opaque shapes come first in `instances`; the blended ones are added behind them, and the
        // batches refer to places in this one list.
        GroupOpaque(opaque);
        for (const DrawItem* item : translucent)
            AppendBlended(KeyOf(*item), InstanceOf(item->model, ColorOf(item->material->color)));
        CollectParticles(eye);
        // After the last instance is added and before the first batch is drawn, as both kinds of
        // batch read the same buffer.
        UploadInstances();
        DrawBatches(opaqueBatches);
        glEnable(GL_BLEND);
        // Alpha gets factors of its own so that an opaque background stays opaque: drawing 0.5
        // over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Translucent shapes are still hidden by opaque ones but write no depth, so they do not
        // cut holes into each other where they cross.
        glDepthMask(GL_FALSE);
        DrawBatches(blendedBatches);
        // Needed for the canvases, and for the next view too: glClear leaves the depth buffer
        // alone while writing is off.
        glDepthMask(GL_TRUE);
        DrawWorldCanvases(world, eye);
        DrawReticle(world, aspect);
        glDisable(GL_BLEND);
    }

    Eye MakeEye(const Camera& camera, const glm::vec3& position, const glm::quat& rotation, float aspect,
                float shift) {
        Eye eye;
        // Moves the eye sideways along its own right by `shift`, keeping the direction, so the two
        // eyes look in parallel.
        eye.rotation = glm::mat3_cast(rotation);
        eye.position = position + eye.rotation[0] * shift;
        eye.view = ViewFrom(eye.position, rotation);
        const float nearPlane = std::max(camera.nearClipPlane, 0.001f);
        // The far plane must lie beyond the near one, or the projection divides by 0. The field of
        // view is vertical and kept between 1 and 179 degrees for the same reason.
        const float farPlane = std::max(camera.farClipPlane, nearPlane * 1.001f);
        eye.projection = glm::perspective(glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f)), aspect,
                                          nearPlane, farPlane);
        return eye;
    }

    void EnsureEyeTarget(int width, int height) {
        // Both eyes use this one target in turn, so it is rebuilt just when the size changes. It
        // leaves the new framebuffer bound; Draw binds the one it needs afterwards.
        if (eyeTarget.framebuffer && eyeTarget.width == width && eyeTarget.height == height) return;
        if (eyeTarget.framebuffer) {
            glDeleteFramebuffers(1, &eyeTarget.framebuffer);
            glDeleteTextures(1, &eyeTarget.color);
            glDeleteRenderbuffers(1, &eyeTarget.depth);
        }
        eyeTarget.width = width;
        eyeTarget.height = height;
        eyeTarget.color = MakeTexture(width, height, nullptr, false);
        glGenRenderbuffers(1, &eyeTarget.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, eyeTarget.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &eyeTarget.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, eyeTarget.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, eyeTarget.color, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, eyeTarget.depth);
    }

    void DrawOverlay(World& world, int width, int height) {
        // Brings the overlay picture up to date with as little painting as it can, then lays it
        // over the view. It marks each element with a digest and a box, compares the marks with
        // the last ones and repaints the changed parts, or the whole when the elements or the size
        // differ or too much has changed.
        auto* ui = world.FindSystem<PointerEventSystem>();
        std::vector<DrawnElement> elements;
        if (ui) elements = CollectElements(*ui, CanvasRenderMode::ScreenSpaceOverlay);
        if (elements.empty()) return;
        // UI points count from the bottom left in screen pixels, the picture from the top left in
        // its own. On a 1920 × 1080 screen drawn at 960 × 540, (100, 1000) lands at (50, 40).
        const double sx = static_cast<double>(width) / Screen::width();
        const double sy = static_cast<double>(height) / Screen::height();
        const double screenHeight = Screen::height();
        const ToDevice toDevice = [&](const glm::vec3& p) -> std::optional<DevicePoint> {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
            return DevicePoint(p.x * sx, (screenHeight - p.y) * sy);
        };
        // Each element's look and the box it may paint in (text may overflow its rectangle: up to
        // its own height, and half its width more sideways; a few pixels for antialiasing). The
        // picture's digest is made of the elements'.
        std::vector<ElementMark> marks;
        marks.reserve(elements.size());
        // Starts from the screen's size because the mapping above depends on it: the same elements
        // on another screen size land elsewhere.
        std::uint64_t digest =
            (static_cast<std::uint64_t>(Screen::width()) << 32 | Screen::height()) ^ 14695981039346656037ull;
        for (const DrawnElement& e : elements) {
            // Starts inside out, so an element without a finite corner ends up with an empty box
            // and is not repainted in part.
            glm::dvec2 lo(1e18), hi(-1e18);
            const std::array<glm::vec3, 4> corners =
                e.object->GetComponent<RectTransform>()->GetWorldCorners();
            for (const glm::vec3& corner : corners)
                if (auto d = toDevice(corner)) lo = glm::min(lo, *d), hi = glm::max(hi, *d);
            const bool text = e.object->GetComponent<TextLabel>() != nullptr;
            // A text 100 pixels wide and 20 high gets 4 + 20 = 24 above and below and 24 + 50 = 74
            // on each side. A box that is too small would leave scraps of old text behind.
            const double padY = 4.0 + (text ? hi.y - lo.y : 0.0),
                         padX = padY + (text ? 0.5 * (hi.x - lo.x) : 0.0);
            const glm::ivec4 box(static_cast<int>(std::clamp(lo.x - padX, 0.0, double(width))),
                                 static_cast<int>(std::clamp(lo.y - padY, 0.0, double(height))),
                                 static_cast<int>(std::clamp(hi.x + padX, 0.0, double(width))),
                                 static_cast<int>(std::clamp(hi.y + padY, 0.0, double(height))));
            marks.push_back({e.object, Digest(e, corners, 0), box});
            // Multiplying after each element makes the result depend on their order, which matters
            // because later ones paint over earlier ones.
            digest = (digest ^ marks.back().digest) * 1099511628211ull;
        }
        const auto paintAll = [&](cairo_t* cr) { PaintElements(cr, elements, toDevice); };
        // A partial repaint needs a picture of the same size to build on and marks that pair up
        // one to one.
        bool partial = overlay.valid && overlay.width == width && overlay.height == height &&
                       marks.size() == overlayMarks.size() && digest != overlay.digest;
        // The changed parts: each changed element's old and new boxes, parts that overlap
        // joined.
        std::vector<glm::ivec4> dirty;
        // Boxes exclude their right and lower edges, so two that merely touch do not overlap.
        auto overlaps = [](const glm::ivec4& a, const glm::ivec4& b) {
            return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
        };
        auto join = [](const glm::ivec4& a, const glm::ivec4& b) {
            return glm::ivec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
        };
        for (std::size_t i = 0; partial && i < marks.size(); ++i) {
            if (marks[i].object != overlayMarks[i].object) {
                partial = false; // added, removed or reordered
            } else if (marks[i].digest != overlayMarks[i].digest) {
                // The old box is included so that the place an element has left is cleared and
                // painted again.
                glm::ivec4 part = join(marks[i].box, overlayMarks[i].box);
                // The element shows neither before nor now, so there is nothing to repaint for it.
                if (part.z <= part.x || part.w <= part.y) continue;
                // Starts over after each join, because the larger rectangle may reach parts that
                // the smaller one missed. In the end the parts do not overlap, so no pixel is
                // painted twice and the area below is exact.
                for (bool joined = true; joined;) {
                    joined = false;
                    for (std::size_t k = 0; k < dirty.size(); ++k)
                        if (overlaps(dirty[k], part)) {
                            part = join(part, dirty[k]);
                            dirty.erase(dirty.begin() + static_cast<std::ptrdiff_t>(k));
                            joined = true;
                            break;
                        }
                }
                dirty.push_back(part);
            }
        }
        long long dirtyArea = 0;
        for (const glm::ivec4& part : dirty)
            dirtyArea += static_cast<long long>(part.z - part.x) * (part.w - part.y);
        // From half the frame on, one full repaint is used instead. For 1000 × 500 pixels that is
        // 250000. It is also used when the digest changed but no part in view did, which brings
        // the stored digest up to date.
        if (partial && !dirty.empty() && dirtyArea < static_cast<long long>(width) * height / 2) {
            std::vector<DrawnElement> touching;
            for (const glm::ivec4& part : dirty) {
                // Only what may paint inside the part: the rest would be clipped away.
                touching.clear();
                for (std::size_t i = 0; i < marks.size(); ++i)
                    if (overlaps(marks[i].box, part)) touching.push_back(elements[i]);
                // Elements that merely touch the part are painted as a whole and clipped to it, in
                // their old order, so that what lies above stays above.
                overlay.UpdatePart(part.x, part.y, part.z - part.x, part.w - part.y, digest,
                                   [&](cairo_t* cr) { PaintElements(cr, touching, toDevice); });
            }
            stats->overlayRepainted = true;
        } else if (overlay.Update(width, height, digest, paintAll)) {
            stats->overlayRepainted = true;
        }
        // Replaced even when nothing was painted, so that the marks keep describing what the
        // picture shows.
        overlayMarks = std::move(marks);
        LayOver(overlay, width, height);
    }

    void Draw(World* world, int width, int height, GLuint framebuffer) {
        // Draws a whole frame. Without a world or a main camera it clears to the default
        // background and still shows the overlay (if there is a world) and the HUD.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        const Camera* camera = world ? Camera::main() : nullptr;
        if (!camera) {
            glClearColor(kDefaultBackground.r, kDefaultBackground.g, kDefaultBackground.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            if (world) DrawOverlay(*world, width, height);
            DrawHud(width, height);
            return;
        }
        const auto* xr = world->FindSystem<XrSystem>();
        const bool stereo = xr && xr->stereo();
        // Once per frame, before either eye: what is in the scene does not depend on the view.
        Gather(*world);
        const LightSet& lights = contents.lights;
        const ImageTargetBehaviour* page = contents.page;
        // Copies, since ArPose may replace them; the camera's own transform is left as it is.
        glm::vec3 position = camera->sceneObject().transform().position();
        glm::quat rotation = camera->sceneObject().transform().rotation();
        // The tracker puts the camera over the page it sees; until it has, the view is a stand-in
        // pose over the page, as a phone would be held.
        if (page && camera->WorldToViewportPoint(page->sceneObject().transform().position()).z <=
                        camera->nearClipPlane)
            ArPose(page->sceneObject(), position, rotation);
        if (!stereo) {
            const float aspect = static_cast<float>(width) / static_cast<float>(height);
            DrawScene(*world, *camera, MakeEye(*camera, position, rotation, aspect, 0.0f), page, lights,
                      aspect);
        } else {
            // The lower bound keeps a frame one pixel wide from asking for an empty target.
            const int eyeWidth = std::max(1, width / 2);
            const float aspect = static_cast<float>(eyeWidth) / static_cast<float>(height);
            EnsureEyeTarget(eyeWidth, height);
            // Each eye is drawn in full into the eye target and copied through the lens before the
            // other one overwrites it, so the two steps cannot be split into two loops.
            for (int side = 0; side < 2; ++side) {
                glBindFramebuffer(GL_FRAMEBUFFER, eyeTarget.framebuffer);
                glViewport(0, 0, eyeWidth, height);
                // Half the separation to the left for side 0 and to the right for side 1, so the
                // camera's position lies midway.
                const float shift = (side == 0 ? -0.5f : 0.5f) * kEyeSeparation;
                DrawScene(*world, *camera, MakeEye(*camera, position, rotation, aspect, shift), page, lights,
                          aspect);
                glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
                // Side 0 fills the left part of the frame, side 1 starts at eyeWidth.
                glViewport(side * eyeWidth, 0, eyeWidth, height);
                glDisable(GL_DEPTH_TEST);
                glUseProgram(screenProgram);
                // Uniforms go to the program in use, so it is selected here, ahead of
                // DrawScreenPicture. The values are read in lens mode alone.
                glUniform2f(U(screenProgram, "uLens"), kLensK1, kLensK2);
                glUniform1f(U(screenProgram, "uAspect"), aspect);
                DrawScreenPicture(eyeTarget.color, 2);
            }
        }
        // A viewer shows the eye views only: screen overlays have no place between the lenses.
        if (!stereo) DrawOverlay(*world, width, height);
        // Comes last, so that it lies over everything else, in stereo too.
        DrawHud(width, height);
    }

    // A cairo picture (premultiplied) laid over the whole view.
    void LayOver(const CairoPicture& picture, int width, int height) {
        // Set again because the last eye of a stereo frame leaves the viewport on the right half.
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // The picture's colours already contain their alpha, so they are added as they are:
        // half-transparent white adds 0.5 to half of what is below. Multiplying by alpha again
        // would darken soft edges.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        DrawScreenPicture(picture.texture, 0);
        glDisable(GL_BLEND);
    }

    void DrawHud(int width, int height) {
        if (!hudPaint) return;
        // Repaints when the digest given to SetHud or the size changes. A new paint function with
        // the old digest leaves the old picture standing.
        hud.Update(width, height, hudDigest, [&](cairo_t* cr) { hudPaint(cr, width, height); });
        LayOver(hud, width, height);
    }
};

// Makes no GL calls, so a renderer can exist before there is a context; Init does that work.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// Takes effect at the next Draw. An empty function turns the HUD off, and the caller must change
// `digest` whenever the function would paint something else.
void GlRenderer::SetHud(std::function<void(cairo_t*, int, int)> paint, std::uint64_t digest) {
    impl_->hudPaint = std::move(paint);
    impl_->hudDigest = digest;
}
// Defined here because Impl has to be a complete type where it is destroyed.
GlRenderer::~GlRenderer() = default;

std::string GlRenderer::Init() {
    return impl_->Init();
}

// Starts the counts from 0 and points Impl at them before anything is drawn, so that they describe
// this one frame, both eyes together.
void GlRenderer::Draw(World* world, int width, int height, unsigned framebuffer) {
    stats_ = FrameStats{};
    impl_->stats = &stats_;
    impl_->Draw(world, width, height, framebuffer);
}

} // namespace engine::render
