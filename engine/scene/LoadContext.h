#pragma once
// Where a value is being read from, for error messages, and the references still to resolve.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

class LoadContext {
public:
    explicit LoadContext(std::string file) : file_(std::move(file)) {}

    const std::string& file() const { return file_; }
    std::string objectPath;
    std::string component;
    std::string field;

    // "file: object 'A/B', component 'T', field 'f': what"
    std::string Error(std::string_view what) const;

    // References resolve once the whole tree exists; a resolver returns an error or "".
    void Defer(std::function<std::string(LoadContext&)> resolve);
    std::string ResolveDeferred();

    // The trees being loaded; paths start at one of their roots. A path that starts with "/"
    // names an object outside the template being built: one of the files that place it inline
    // (built before the copy), or, for a copy made at run time, one of the loaded scenes.
    std::vector<SceneObject*> roots;
    SceneObject* FindPath(std::string_view path) const;

    // The context of the file that places this template copy inline, if any.
    const LoadContext* outer = nullptr;
    // A template checked on its own cannot see what it will be placed in: outside references
    // it cannot find are left empty instead of failing.
    bool checkingAlone = false;
    bool MayLeaveEmpty(std::string_view path) const { return checkingAlone && path.starts_with('/'); }

private:
    struct Deferred {
        std::string objectPath, component, field;
        std::function<std::string(LoadContext&)> resolve;
    };
    std::string file_;
    std::vector<Deferred> deferred_;
};

} // namespace engine
