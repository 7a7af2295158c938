/*
 * Puts firework copies under spawn points by two routes that meet in Launch. FireworksLoop, begun
 * by Start, clears and refills the port and starboard points on a timer, while TriggerFirework
 * maps a character to its own template and spawn point and goes ahead only if that point is free.
 * Launch counts the copies it makes and reports a missing part.
 */
#include "app/activities/fireworks/VR_Fireworks_Looper.h"

#include "app/activities/common/ActivityParts.h"

#include "engine/scene/Registry.h"

#include <algorithm>
#include <string>

namespace {

// Removes one child per call, which matches the one copy that each side gains per cycle.
void DestroyFirstChild(const engine::Ref<engine::SceneObject>& spawnPoint) {
    if (spawnPoint && spawnPoint->childCount() > 0) engine::SceneObject::Destroy(spawnPoint->child(0));
}

// Children marked for removal still hang under their parent until the frame ends.
bool HoldsFirework(const engine::SceneObject& spawnPoint) {
    // Without this test a firework that is already on its way out would still block the next one.
    for (const auto& child : spawnPoint.children())
        if (!child->destroyRequested()) return true;
    return false;
}

} // namespace

void VR_Fireworks_Looper::Start() {
    StartFireworksLoop();
}

void VR_Fireworks_Looper::StartFireworksLoop() {
    // Stopping the old loop first keeps a second call from running two cycles side by side and
    // launching everything twice. The new loop starts again from the port clearing.
    StopSequence(fireworksLoopCo);
    fireworksLoopCo = StartSequence(FireworksLoop());
}

engine::Sequence VR_Fireworks_Looper::FireworksLoop() {
    while (true) {
        // Within a cycle port is cleared at 0 s, starboard at 3 s, port launches at 4 s and
        // starboard at 7 s, and the next cycle begins at 62 s. Each side is thus empty for 4 s and
        // keeps its firework for 58 s. The first pass also removes a child already placed under a
        // spawn point.
        DestroyFirstChild(Port_SpawnPoint);
        co_await engine::Wait(3.0f);
        DestroyFirstChild(Starboard_SpawnPoint);
        co_await engine::Wait(1.0f);
        Launch(Firework_Prefab, Port_SpawnPoint.get(), "Port");
        co_await engine::Wait(3.0f);
        Launch(Firework_Prefab, Starboard_SpawnPoint.get(), "Starboard");
        co_await engine::Wait(55.0f);
    }
}

bool VR_Fireworks_Looper::Launch(const engine::TemplateRef& firework, engine::SceneObject* spawnPoint,
                                 const char* what) {
    if (!firework || !spawnPoint) {
        // Once per part: the cycle comes back to it every minute.
        if (std::find(reported_.begin(), reported_.end(), what) == reported_.end()) {
            // The list is searched by text and holds one entry per name. If both template and
            // spawn point are missing, only the template is reported, and a later failure under
            // the same name stays silent.
            reported_.push_back(what);
            activity::Expect(
                *this, false,
                std::string(what) +
                    (firework ? " firework has no spawn point" : " firework template is not set") +
                    "; that firework never goes up");
        }
        return false;
    }
    engine::SceneObject* copy = engine::Instantiate(firework, spawnPoint);
    if (!copy) return false;
    copy->SetActive(true);
    // The copy is placed exactly on its spawn point, so an offset stored in the template's root is
    // dropped.
    copy->transform().SetLocalPosition(glm::vec3(0.0f));
    ++launches_;
    return true;
}

void VR_Fireworks_Looper::TriggerFirework(characterFirework character) {
    // Holds pointers to the members rather than copies; they are used only within this call.
    struct Slot {
        const engine::TemplateRef* firework;
        engine::SceneObject* spawnPoint;
        const char* name;
    };
    Slot slot{};
    switch (character) {
    case characterFirework::Vorn:
        slot = {&VornFirework_Prefab, VornFirework_SpawnPoint.get(), "Vorn"};
        break;
    case characterFirework::Grom:
        slot = {&GromFirework_Prefab, GromFirework_SpawnPoint.get(), "Grom"};
        break;
    case characterFirework::Gloop:
        slot = {&GloopFirework_Prefab, GloopFirework_SpawnPoint.get(), "Gloop"};
        break;
    case characterFirework::Selka:
        slot = {&SelkaFirework_Prefab, SelkaFirework_SpawnPoint.get(), "Selka"};
        break;
    case characterFirework::Ozzo:
        slot = {&OzzoFirework_Prefab, OzzoFirework_SpawnPoint.get(), "Ozzo"};
        break;
    default:
        // Any other value leaves here, since slot.firework is still null and is dereferenced
        // below.
        return;
    }
    // Armed only while the spawn point is empty: the firework removes itself when its show ends.
    if (slot.spawnPoint && HoldsFirework(*slot.spawnPoint)) return;
    // A missing spawn point passes the test above on purpose of reaching Launch, which reports it.
    Launch(*slot.firework, slot.spawnPoint, slot.name);
}

REGISTER_TYPE_NAMED(VR_Fireworks_Looper::characterFirework, "characterFirework") {
    // These numbers must stay equal to the values of the enum in the header.
    type.Enum({{"Vorn", 0}, {"Grom", 1}, {"Gloop", 2}, {"Selka", 3}, {"Ozzo", 4}});
}

REGISTER_TYPE(VR_Fireworks_Looper) {
    using L = VR_Fireworks_Looper;
    type.Field("Firework_Prefab", &L::Firework_Prefab);
    type.Field("Starboard_SpawnPoint", &L::Starboard_SpawnPoint);
    type.Field("Port_SpawnPoint", &L::Port_SpawnPoint);
    type.Field("VornFirework_Prefab", &L::VornFirework_Prefab);
    type.Field("VornFirework_SpawnPoint", &L::VornFirework_SpawnPoint);
    type.Field("GromFirework_Prefab", &L::GromFirework_Prefab);
    type.Field("GromFirework_SpawnPoint", &L::GromFirework_SpawnPoint);
    type.Field("GloopFirework_Prefab", &L::GloopFirework_Prefab);
    type.Field("GloopFirework_SpawnPoint", &L::GloopFirework_SpawnPoint);
    type.Field("SelkaFirework_Prefab", &L::SelkaFirework_Prefab);
    type.Field("SelkaFirework_SpawnPoint", &L::SelkaFirework_SpawnPoint);
    type.Field("OzzoFirework_Prefab", &L::OzzoFirework_Prefab);
    type.Field("OzzoFirework_SpawnPoint", &L::OzzoFirework_SpawnPoint);
    type.Property("fireworksLoopCo", [](const L& l) { return l.fireworksLoopCo.running(); });
    type.Property("launches", [](const L& l) { return l.launches(); });
    type.Operation("StartFireworksLoop", &L::StartFireworksLoop);
    type.Operation("TriggerFirework", &L::TriggerFirework);
    type.Operation("TriggerFireworkVorn", &L::TriggerFireworkVorn);
    type.Operation("TriggerFireworkGrom", &L::TriggerFireworkGrom);
    type.Operation("TriggerFireworkGloop", &L::TriggerFireworkGloop);
    type.Operation("TriggerFireworkSelka", &L::TriggerFireworkSelka);
    type.Operation("TriggerFireworkOzzo", &L::TriggerFireworkOzzo);
}
