/*
 * Runs coroutine sequences frame by frame and pools the memory of their state records. Starting a
 * sequence puts its shared state in live_ and resumes it at once up to its first wait, which
 * records its kind in that state. The frame pass, the end-of-frame pass or the end of an awaited
 * sequence resumes it later. BeginFrame has to set the frame number and times before
 * ResumeFrameWaits reads them. An ended sequence is only marked done; the sweep after a frame pass
 * removes it from live_.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Component.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
namespace {
Scheduler*& CurrentScheduler() {
    static Scheduler* current = nullptr;
    return current;
}

// Frame times are single precision; a wait that lands within this of its target has reached it.
constexpr double kWaitEpsilon = 1e-5;
} // namespace

namespace {

struct SlotList {
    std::size_t size = 0;
    void* free = nullptr; // each free slot holds the next one
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    std::size_t used = 0; // slots handed out of the newest block
    std::size_t live = 0; // slots handed out and not yet given back
};

constexpr std::size_t kSlotsPerBlock = 4096;

std::vector<SlotList>& Lists() {
    // Never freed: states may be released by objects destroyed after any static would be.
    static auto* lists = new std::vector<SlotList>();
    return *lists;
}

SlotList& ListFor(std::size_t size) {
    for (SlotList& list : Lists())
        if (list.size == size) return list;
    // A new list may move the others, so a SlotList reference must not be held across a call with
    // a new size.
    Lists().push_back(SlotList{size, nullptr, {}, 0, 0});
    return Lists().back();
}

std::size_t SlotSize(std::size_t size) {
    constexpr std::size_t align = alignof(std::max_align_t);
    // A free slot has to hold a pointer, and every slot must suit any standard alignment. With an
    // alignment of 16, 100 bytes become (100 + 15) / 16 * 16 = 112.
    return (std::max(size, sizeof(void*)) + align - 1) / align * align;
}

} // namespace

void* SlotPool::Allocate(std::size_t size) {
    const std::size_t slot = SlotSize(size);
    SlotList& list = ListFor(slot);
    ++list.live;
    if (list.free) {
        void* p = list.free;
        list.free = *static_cast<void**>(p);
        return p;
    }
    if (list.blocks.empty() || list.used == kSlotsPerBlock) {
        list.blocks.push_back(std::make_unique<std::byte[]>(slot * kSlotsPerBlock));
        list.used = 0;
    }
    return list.blocks.back().get() + slot * list.used++;
}

void SlotPool::Free(void* p, std::size_t size) noexcept {
    SlotList& list = ListFor(SlotSize(size));
    *static_cast<void**>(p) = list.free;
    list.free = p;
    --list.live;
}

std::size_t SlotPool::ReleaseUnused() {
    std::size_t released = 0;
    for (SlotList& list : Lists()) {
        // Slots are handed out of blocks in any order, so only a list with none in use lets go.
        if (list.live != 0 || list.blocks.empty()) continue;
        released += list.blocks.size();
        list.blocks.clear();
        // The free chain runs through the blocks just released, so it has to go with them.
        list.free = nullptr;
        list.used = 0;
    }
    return released;
}

std::size_t SlotPool::blockCount() {
    std::size_t blocks = 0;
    for (const SlotList& list : Lists())
        blocks += list.blocks.size();
    return blocks;
}

Sequence::StateAwaiter Sequence::promise_type::await_transform(EndOfFrame) noexcept {
    auto awaiter = Suspend(WaitKind::EndOfFrame, 0.0);
    Scheduler::Current().EnqueueEndOfFrame(state);
    return awaiter;
}

Sequence::ChildAwaiter Sequence::promise_type::await_transform(Sequence child) noexcept {
    auto childState = child.Detach();
    if (!childState) return {nullptr, false};
    childState->owner = state->owner;
    Scheduler& scheduler = Scheduler::Current();
    scheduler.Enqueue(childState);
    // The child runs inside the parent's co_await. If it finishes without waiting, await_ready
    // sees done and the parent goes on without suspending.
    scheduler.Resume(*childState);
    return {childState, true};
}

bool Sequence::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& self = parent.promise().state;
    self->wait = WaitKind::Sequence;
    SequenceState::Links& links = self->Linked();
    links.awaited = child;
    links.ownsAwaited = owns;
    // The child refers back weakly while the parent holds it strongly, so the pair forms no
    // ownership cycle.
    child->Linked().waiters.push_back(self);
    return true;
}

void Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    std::shared_ptr<SequenceState> state = h.promise().state;
    state->done = true;
    state->wait = WaitKind::None;
    // done is set first, so the Resume that ran this coroutine destroys the frame once control
    // returns there. Waiters go on immediately, in the same frame.
    Scheduler::Current().WakeWaiters(*state, true);
}

Scheduler::Scheduler() : previous_(CurrentScheduler()) {
    CurrentScheduler() = this;
}

Scheduler::~Scheduler() {
    StopAll();
    CurrentScheduler() = previous_;
}

Scheduler& Scheduler::Current() {
    assert(CurrentScheduler() && "no scheduler: create a World or a Scheduler first");
    return *CurrentScheduler();
}

SequenceHandle Scheduler::Start(Sequence sequence, Behaviour* owner) {
    auto state = sequence.Detach();
    if (!state) return {};
    state->owner = owner;
    Enqueue(state);
    Resume(*state);
    return SequenceHandle(std::move(state));
}

void Scheduler::Enqueue(std::shared_ptr<SequenceState> state) {
    if (Behaviour* owner = state->owner) {
        auto& list = owner->sequences_;
        // Prunes ended handles only at sizes 8, 16, 24 and so on, so most starts skip the scan.
        if (list.size() >= 8 && list.size() % 8 == 0)
            std::erase_if(list, [](const SequenceHandle& h) { return h.done(); });
        list.emplace_back(state);
    }
    live_.push_back(std::move(state));
}

void Scheduler::EnqueueEndOfFrame(std::shared_ptr<SequenceState> state) {
    endOfFrame_.push_back(std::move(state));
}

void Scheduler::Resume(SequenceState& state) {
    if (state.done || !state.handle || state.running) return;
    if ((state.wait == WaitKind::Until || state.wait == WaitKind::While) && state.links)
        state.links->predicate = nullptr;
    state.wait = WaitKind::None;
    // A sequence resumed in frame 10 is passed over until frame 11. A 0.5 s wait begun then, at
    // 0.25 s a frame, ends in frame 12.
    state.waitFrame = frame_; // whatever it waits for next starts from the frame after this one
    state.running = true;
    state.handle.resume();
    state.running = false;
    if (state.done || state.stopRequested) Destroy(state);
}

void Scheduler::Destroy(SequenceState& state) {
    // done is already set when the coroutine reached its end, and its waiters were woken there. A
    // stopped sequence still has to wake its own below.
    bool finishedNormally = state.done;
    state.done = true;
    state.wait = WaitKind::None;
    ++ended_;
    if (auto h = std::exchange(state.handle, {})) h.destroy();
    if (state.links) {
        state.links->predicate = nullptr;
        auto awaited = std::move(state.links->awaited);
        // Only a child started inline stops with its parent; one awaited through a handle keeps
        // running.
        if (state.links->ownsAwaited && awaited) Stop(awaited);
        state.links->ownsAwaited = false;
    }
    if (!finishedNormally) WakeWaiters(state, false);
}

void Scheduler::Stop(const std::shared_ptr<SequenceState>& state) {
    if (!state || state->done) return;
    if (state->running) {
        state->stopRequested = true; // ends at its next wait
        return;
    }
    // Keeps the state alive while its frame, whose promise also holds a reference, is destroyed.
    auto keep = state;
    Destroy(*keep);
}

void Scheduler::StopAll() {
    auto live = live_;
    for (auto& s : live)
        Stop(s);
    live_.clear();
    endOfFrame_.clear();
}

// Each waiter is checked again, since it may have ended or moved on to another wait. After a
// normal end it resumes here; after a stop it becomes Ready and is left to a frame pass.
void Scheduler::WakeWaiters(SequenceState& finished, bool immediately) {
    if (!finished.links) return;
    auto waiters = std::move(finished.links->waiters);
    finished.links->waiters.clear();
    for (auto& weak : waiters) {
        auto waiter = weak.lock();
        if (!waiter || waiter->done || waiter->wait != WaitKind::Sequence || !waiter->links ||
            waiter->links->awaited.get() != &finished)
            continue;
        waiter->links->awaited.reset();
        waiter->links->ownsAwaited = false;
        if (immediately && !waiter->running)
            Resume(*waiter);
        else
            waiter->wait = WaitKind::Ready;
    }
}

void Scheduler::BeginFrame(std::uint64_t frame, float deltaTime, float unscaledDeltaTime) {
    frame_ = frame;
    deltaTime_ = deltaTime;
    unscaledDeltaTime_ = unscaledDeltaTime;
}

void Scheduler::ResumeFrameWaits() {
    // Indexed with the size read anew, because a resumed sequence may start others and grow live_.
    // Those carry the current frame number and are skipped in this pass.
    for (std::size_t i = 0; i < live_.size(); ++i) {
        SequenceState* s = live_[i].get();
        if (s->done || s->waitFrame >= frame_) continue;
        switch (s->wait) {
        case WaitKind::NextFrame:
        case WaitKind::Ready:
            Resume(*s);
            break;
        case WaitKind::Time:
            s->elapsed += deltaTime_;
            // Three frames of 0.1f add up to slightly less than 0.3f; without the tolerance such a
            // wait would take a fourth frame.
            if (s->elapsed + kWaitEpsilon >= s->target) Resume(*s);
            break;
        case WaitKind::Realtime:
            s->elapsed += unscaledDeltaTime_;
            if (s->elapsed + kWaitEpsilon >= s->target) Resume(*s);
            break;
        case WaitKind::Until:
            if (s->links->predicate()) Resume(*s);
            break;
        case WaitKind::While:
            if (!s->links->predicate()) Resume(*s);
            break;
        // End-of-frame and sequence waits are resumed elsewhere.
        default:
            break;
        }
    }
    // Most frames end no sequence: skip the sweep then.
    if (ended_ > 0) {
        std::erase_if(live_, [](const std::shared_ptr<SequenceState>& s) { return s->done; });
        ended_ = 0;
    }
}

void Scheduler::ResumeEndOfFrameWaits() {
    // Taking the list out first lets a sequence that waits for the end of frame again queue for
    // the next call instead of this one.
    auto pending = std::move(endOfFrame_);
    endOfFrame_.clear();
    for (auto& s : pending)
        if (!s->done && s->wait == WaitKind::EndOfFrame) Resume(*s);
}

std::size_t Scheduler::liveCount() const {
    // Ended sequences stay in live_ until the sweep, so its size alone would count too many.
    return static_cast<std::size_t>(
        std::count_if(live_.begin(), live_.end(), [](const auto& s) { return !s->done; }));
}

} // namespace engine
