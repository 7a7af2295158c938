#pragma once
// The fireworks on both sides of the ship, in an endless 62-second cycle, and the fireworks the
// characters set off when they are looked at: one at a time each, re-armed when the firework
// has removed itself.

#include "engine/core/Component.h"
#include "engine/scene/Template.h"

#include <cstdint>
#include <string>
#include <vector>

class VR_Fireworks_Looper : public engine::Behaviour {
public:
    enum class characterFirework : std::int32_t { Vorn = 0, Grom = 1, Gloop = 2, Selka = 3, Ozzo = 4 };

    engine::TemplateRef Firework_Prefab;
    engine::Ref<engine::SceneObject> Starboard_SpawnPoint;
    engine::Ref<engine::SceneObject> Port_SpawnPoint;
    engine::TemplateRef VornFirework_Prefab;
    engine::Ref<engine::SceneObject> VornFirework_SpawnPoint;
    engine::TemplateRef GromFirework_Prefab;
    engine::Ref<engine::SceneObject> GromFirework_SpawnPoint;
    engine::TemplateRef GloopFirework_Prefab;
    engine::Ref<engine::SceneObject> GloopFirework_SpawnPoint;
    engine::TemplateRef SelkaFirework_Prefab;
    engine::Ref<engine::SceneObject> SelkaFirework_SpawnPoint;
    engine::TemplateRef OzzoFirework_Prefab;
    engine::Ref<engine::SceneObject> OzzoFirework_SpawnPoint;
    engine::SequenceHandle fireworksLoopCo;

    void Start() override;

    void StartFireworksLoop();
    void TriggerFirework(characterFirework character);
    void TriggerFireworkVorn() { TriggerFirework(characterFirework::Vorn); }
    void TriggerFireworkGrom() { TriggerFirework(characterFirework::Grom); }
    void TriggerFireworkGloop() { TriggerFirework(characterFirework::Gloop); }
    void TriggerFireworkSelka() { TriggerFirework(characterFirework::Selka); }
    void TriggerFireworkOzzo() { TriggerFirework(characterFirework::Ozzo); }

    // Fireworks set off so far (cycle and characters).
    int launches() const { return launches_; }

private:
    engine::Sequence FireworksLoop();
    // A copy of the template at the spawn point's origin; false when one part is missing.
    bool Launch(const engine::TemplateRef& firework, engine::SceneObject* spawnPoint, const char* what);

    int launches_ = 0;
    std::vector<std::string> reported_; // parts already reported missing
};
