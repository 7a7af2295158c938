#pragma once
// Identity and weak references for everything a scene owns.

#include <memory>
#include <type_traits>

namespace engine {

class Object;

// Shared between an object and every Ref to it; cleared when the object dies.
struct Anchor {
    Object* target = nullptr;
};

class Object {
public:
    Object() : anchor_(std::make_shared<Anchor>(Anchor{this})) {}
    virtual ~Object() { anchor_->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
    // Destroy() was called; the object goes away at the end of the frame.
    bool destroyRequested() const { return destroyRequested_; }

private:
    friend class World;
    std::shared_ptr<Anchor> anchor_;
    bool destroyRequested_ = false;
};

// A weak handle: reads empty once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : anchor_(target ? static_cast<const Object*>(target)->anchor() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : anchor_(other.anchor_) {}

    T* get() const {
        if (!anchor_ || !anchor_->target) return nullptr;
        return static_cast<T*>(anchor_->target);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { anchor_.reset(); }

private:
    template <class U>
    friend class Ref;
    std::shared_ptr<Anchor> anchor_;
};

} // namespace engine
