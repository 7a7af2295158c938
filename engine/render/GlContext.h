#pragma once
// An OpenGL ES 3.0 context without a display: EGL on Mesa's software rasteriser (surfaceless
// platform, else the device platform), for frames that are written to files and for tests. The
// window draws the same way through its own context (SDL2's).

#include <string>

namespace engine::render {

class HeadlessContext {
public:
    // The process's headless context, made on first use and made current; nullptr when no EGL
    // driver can give one (`error` says why, the same text on every call).
    static HeadlessContext* Acquire(std::string& error);
    bool MakeCurrent();

    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

private:
    HeadlessContext() = default;
    std::string Create();

    void* display_ = nullptr;
    void* context_ = nullptr;
};

} // namespace engine::render
