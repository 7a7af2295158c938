/*
 * Opens an EGL display that needs no window, makes an OpenGL ES 3 context on it and keeps that
 * context for the process. Acquire is the way in: its first call runs Create, which takes a
 * display from OpenDisplay, checks it, and makes the context; later calls reuse the result or
 * repeat the stored failure text. Acquire also makes the context current before returning it, so
 * callers can issue GL calls at once. The statics in Acquire are the shared state.
 */
#include "engine/render/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace engine::render {
namespace {

// Finds a name as a whole word in a space-separated list. A plain substring search would take
// "EGL_EXT_platform_device" as present when the list holds just a longer name that starts with it,
// so the characters on both sides are checked. A null list counts as empty.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

// Must be called right after the failed EGL call: eglGetError reports the most recent call's error
// and resets it.
std::string EglError(const char* what) {
    return std::string(what) + " failed (EGL error 0x" + [] {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(eglGetError()));
        return std::string(buffer);
    }() + ")";
}

// Returns a display that is already initialised, or EGL_NO_DISPLAY. The surfaceless platform comes
// first, then up to eight devices in the driver's order. Each route that fails adds a line to
// `tried`, which Create puts in its message.
EGLDisplay OpenDisplay(std::string& tried) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
        tried += "surfaceless platform: " + EglError("eglInitialize") + "; ";
    }
    if (HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (getPlatformDisplay && queryDevices && queryDevices(8, devices, &count))
            for (EGLint i = 0; i < count; ++i) {
                EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
            }
        tried += "device platform: no device gave a display; ";
    }
    return EGL_NO_DISPLAY;
}

} // namespace

HeadlessContext* HeadlessContext::Acquire(std::string& error) {
    static std::unique_ptr<HeadlessContext> context;
    static std::string failure;
    static bool tried = false;
    // Set before the attempt, so a failure is remembered and not tried again.
    if (!tried) {
        tried = true;
        // The same pixels on every machine: the software rasteriser, whatever GPU is there.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // Made after the variable is set, because Mesa reads it while its driver loads. The last
        // argument of 0 leaves a value that the environment already has.
        std::unique_ptr<HeadlessContext> made(new HeadlessContext());
        failure = made->Create();
        if (failure.empty()) context = std::move(made);
    }
    if (!context) {
        error = failure;
        return nullptr;
    }
    if (!context->MakeCurrent()) {
        error = EglError("eglMakeCurrent");
        return nullptr;
    }
    return context.get();
}

std::string HeadlessContext::Create() {
    std::string tried;
    EGLDisplay display = OpenDisplay(tried);
    if (display == EGL_NO_DISPLAY)
        return "no OpenGL ES context: EGL offers no display without a window (" + tried +
               "install libegl-mesa0 and libgl1-mesa-dri)";
    display_ = display;
    // MakeCurrent binds the context with EGL_NO_SURFACE, which a driver without this extension
    // refuses.
    if (!HasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
        return "no OpenGL ES context: the EGL driver cannot draw without a surface";
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return "no OpenGL ES context: " + EglError("eglBindAPI");
    // Nothing is drawn to an EGL surface (frames go to framebuffer objects), but a config must
    // name some surface type: the default is a window.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return "no OpenGL ES context: the EGL driver has no OpenGL ES 3 configuration";
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return "no OpenGL ES context: " + EglError("eglCreateContext");
    // Stored before MakeCurrent, which reads both members.
    context_ = context;
    if (!MakeCurrent()) return "no OpenGL ES context: " + EglError("eglMakeCurrent");
    return {};
}

bool HeadlessContext::MakeCurrent() {
    // Asked every time: the window's own context may have been current in between.
    if (eglGetCurrentContext() == context_) return true;
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

} // namespace engine::render
