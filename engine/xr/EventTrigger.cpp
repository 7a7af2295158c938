/*
 * Gathers the calls of the entries that match a pointer event and invokes them as one batch; the
 * registrations let scene files fill those entries.
 */
#include "engine/xr/EventTrigger.h"

#include "engine/scene/Registry.h"

namespace engine {

bool EventTrigger::Calls(std::string_view typeDotOperation) const {
    for (const EventTriggerEntry& entry : entries)
        if (CallsOperation(entry.calls, typeDotOperation)) return true;
    return false;
}

void EventTrigger::Fire(EventTriggerType event) {
    // Copy: a call may destroy this trigger or rewrite its entries.
    std::vector<Binding> calls;
    // All matching entries count, not just the first: two PointerClick entries with two calls and
    // one call give three calls.
    for (const EventTriggerEntry& entry : entries)
        if (entry.event == event) calls.insert(calls.end(), entry.calls.begin(), entry.calls.end());
    InvokeAll(calls);
}

} // namespace engine

REGISTER_TYPE_NAMED(engine::EventTriggerType, "EventTriggerType") {
    // These numbers follow the order of the enumerators in EventTriggerType, so reordering them
    // means changing this table too.
    type.Enum(
        {{"PointerEnter", 0}, {"PointerExit", 1}, {"PointerDown", 2}, {"PointerUp", 3}, {"PointerClick", 4}});
}

REGISTER_TYPE_NAMED(engine::EventTriggerEntry, "EventTriggerEntry") {
    type.Field("event", &engine::EventTriggerEntry::event);
    type.Field("calls", &engine::EventTriggerEntry::calls);
}

REGISTER_TYPE_NAMED(engine::EventTrigger, "EventTrigger") {
    type.Field("entries", &engine::EventTrigger::entries);
    type.Property("enabled", [](const engine::EventTrigger& t) { return t.enabled(); });
}
