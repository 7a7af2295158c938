#pragma once
// Timed sequences: C++20 coroutines resumed by the frame loop.
//
//   Sequence Door::Open() { co_await Wait(1.5f); ... }
//   handle = StartSequence(Open());

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Behaviour;
class Scheduler;

enum class WaitKind : std::uint8_t {
    None,
    NextFrame,
    Time,
    Realtime,
    Until,
    While,
    EndOfFrame,
    Sequence,
    Ready
};

// Fixed-size slots handed out from large blocks, so the states of sequences started one after
// another sit next to each other and the frame pass walks memory in order. One pool per slot
// size, for the main thread (sequences run nowhere else); slots are reused, blocks are kept.
class SlotPool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* slot, std::size_t size) noexcept;
    // Gives back the blocks of every slot size none of whose slots is in use (a collection
    // between scenes); the number of blocks released.
    static std::size_t ReleaseUnused();
    static std::size_t blockCount();
};

template <class T>
struct SlotAllocator {
    using value_type = T;
    SlotAllocator() = default;
    template <class U>
    SlotAllocator(const SlotAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(SlotPool::Allocate(sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n != 1) return ::operator delete(p);
        SlotPool::Free(p, sizeof(T));
    }
    template <class U>
    bool operator==(const SlotAllocator<U>&) const noexcept {
        return true;
    }
};

// What the scheduler keeps of a sequence. The fields read every frame come first and stay
// small; predicates and awaiting, which few sequences use, live in `links`, made on first use.
struct SequenceState {
    std::coroutine_handle<> handle; // null once the frame is gone
    Behaviour* owner = nullptr;
    std::uint64_t waitFrame = 0;
    double elapsed = 0.0;
    double target = 0.0;
    WaitKind wait = WaitKind::None;
    bool done = false;
    bool running = false;
    bool stopRequested = false;

    struct Links {
        std::function<bool()> predicate;
        std::shared_ptr<SequenceState> awaited;
        bool ownsAwaited = false; // the awaited sequence was started inline and stops with this one
        std::vector<std::weak_ptr<SequenceState>> waiters;
    };
    std::unique_ptr<Links> links;
    Links& Linked() {
        if (!links) links = std::make_unique<Links>();
        return *links;
    }
};

// A handle to a started sequence; stays valid to hold after the sequence ended.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::shared_ptr<SequenceState> state) : state_(std::move(state)) {}
    bool done() const { return !state_ || state_->done; }
    bool running() const { return !done(); }
    explicit operator bool() const { return state_ != nullptr; }
    const std::shared_ptr<SequenceState>& state() const { return state_; }
    void reset() { state_.reset(); }

private:
    std::shared_ptr<SequenceState> state_;
};

// Awaitables. Wait ends on the first later frame at which the frame times since it began reach
// the duration; predicates are tested once per frame from the next frame on.
struct Wait {
    explicit Wait(float s) : seconds(s) {}
    float seconds;
};
struct WaitRealtime {
    explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitUntil {
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};
struct WaitWhile {
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
};

class [[nodiscard]] Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct StateAwaiter {
        SequenceState* self;
        bool ready;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    struct ChildAwaiter {
        std::shared_ptr<SequenceState> child;
        bool owns;
        bool await_ready() const noexcept { return !child || child->done; }
        bool await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::shared_ptr<SequenceState> state =
            std::allocate_shared<SequenceState>(SlotAllocator<SequenceState>());

        Sequence get_return_object() {
            state->handle = Handle::from_promise(*this);
            return Sequence(Handle::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }

        StateAwaiter await_transform(Wait w) noexcept { return Suspend(WaitKind::Time, w.seconds); }
        StateAwaiter await_transform(WaitRealtime w) noexcept {
            return Suspend(WaitKind::Realtime, w.seconds);
        }
        StateAwaiter await_transform(NextFrame) noexcept { return Suspend(WaitKind::NextFrame, 0.0); }
        StateAwaiter await_transform(EndOfFrame) noexcept;
        StateAwaiter await_transform(WaitUntil w) noexcept {
            state->Linked().predicate = std::move(w.predicate);
            return Suspend(WaitKind::Until, 0.0);
        }
        StateAwaiter await_transform(WaitWhile w) noexcept {
            state->Linked().predicate = std::move(w.predicate);
            return Suspend(WaitKind::While, 0.0);
        }
        ChildAwaiter await_transform(Sequence child) noexcept;
        ChildAwaiter await_transform(const SequenceHandle& other) noexcept { return {other.state(), false}; }

        // The frame it waits from was stamped by the scheduler when it resumed the sequence.
        StateAwaiter Suspend(WaitKind kind, double target) noexcept {
            SequenceState& s = *state;
            s.wait = kind;
            s.elapsed = 0.0;
            s.target = target;
            return {&s, false};
        }
    };

    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            Release();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Release(); }

    // Hands the coroutine over to the scheduler; the Sequence object is empty afterwards.
    std::shared_ptr<SequenceState> Detach() {
        if (!handle_) return nullptr;
        auto state = handle_.promise().state;
        handle_ = {};
        return state;
    }

private:
    explicit Sequence(Handle h) : handle_(h) {}
    void Release() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Resumes the sequences of one world once per frame.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    static Scheduler& Current();

    // Starts a detached sequence for owner (may be null in tests) and runs it to its first wait.
    SequenceHandle Start(Sequence sequence, Behaviour* owner);
    void Stop(const std::shared_ptr<SequenceState>& state);
    void StopAll();

    // Frame hooks: the frame number and the time that passed since the previous frame.
    void BeginFrame(std::uint64_t frame, float deltaTime, float unscaledDeltaTime);
    void ResumeFrameWaits();
    void ResumeEndOfFrameWaits();

    std::uint64_t frame() const { return frame_; }
    std::size_t liveCount() const;

private:
    friend class Sequence;
    void Resume(SequenceState& state);
    void Enqueue(std::shared_ptr<SequenceState> state);
    void EnqueueEndOfFrame(std::shared_ptr<SequenceState> state);
    void WakeWaiters(SequenceState& finished, bool immediately);
    void Destroy(SequenceState& state);

    Scheduler* previous_ = nullptr;
    std::uint64_t frame_ = 0;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    std::vector<std::shared_ptr<SequenceState>> live_;
    std::vector<std::shared_ptr<SequenceState>> endOfFrame_;
    std::size_t ended_ = 0; // sequences ended since live_ was last swept
};

} // namespace engine
