#pragma once
// Turns the pointer events an object receives (from the gaze or the screen pointer) into calls
// set in the scene file:
//
//   {"type": "EventTrigger", "fields": {"entries": [
//       {"event": "PointerEnter", "calls": [{"target": "Controller", "type": "FetchGame",
//                                            "operation": "OnGazeBone"}]}]}}
//
// Entries fire in list order; an event with no entry is taken and ignored, as a trigger on an
// object catches every pointer event that reaches it.

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"
#include "engine/ui/PointerEvents.h"

#include <string_view>
#include <vector>

namespace engine {

enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick };

struct EventTriggerEntry {
    EventTriggerType event = EventTriggerType::PointerClick;
    std::vector<Binding> calls;
};

class EventTrigger final : public Behaviour,
                           public PointerEnterHandler,
                           public PointerExitHandler,
                           public PointerDownHandler,
                           public PointerUpHandler,
                           public PointerClickHandler {
public:
    std::vector<EventTriggerEntry> entries;

    void OnPointerEnter(const PointerEventData&) override { Fire(EventTriggerType::PointerEnter); }
    void OnPointerExit(const PointerEventData&) override { Fire(EventTriggerType::PointerExit); }
    void OnPointerDown(const PointerEventData&) override { Fire(EventTriggerType::PointerDown); }
    void OnPointerUp(const PointerEventData&) override { Fire(EventTriggerType::PointerUp); }
    void OnPointerClick(const PointerEventData&) override { Fire(EventTriggerType::PointerClick); }

    // True when an entry calls "Type.Operation".
    bool Calls(std::string_view typeDotOperation) const;

private:
    void Fire(EventTriggerType event);
};

} // namespace engine
