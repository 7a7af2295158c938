/*
 * Registers the test types, so that scene files, text reads and calls by name can reach their
 * members through strings. A type used as a field of another, such as TestPoint inside TestStop
 * inside TestFields, has a block of its own, which lets a reference walk down through it. The
 * tests depend on these strings: renaming one breaks the references and scene files that use it.
 */
#include "tests/engine/scene/SceneTestTypes.h"

#include "engine/scene/Registry.h"

namespace engine::test {

REGISTER_TYPE(TestMood) {
    // The numbers must match the enum, whose values skip from 1 to 5, since a mood can be given by
    // name or by number.
    type.Enum({{"Calm", 0}, {"Happy", 1}, {"Grumpy", 5}});
}

REGISTER_TYPE(TestPoint) {
    type.Field("x", &TestPoint::x);
    type.Field("y", &TestPoint::y);
}

REGISTER_TYPE(TestStop) {
    type.Field("time", &TestStop::time);
    type.Field("label", &TestStop::label);
    type.Field("offset", &TestStop::offset);
    type.Field("at", &TestStop::at);
}

REGISTER_TYPE(TestPeer) {
    type.Field("id", &TestPeer::id);
    type.Field("weight", &TestPeer::weight);
    type.Field("title", &TestPeer::title);
    type.Field("mood", &TestPeer::mood);
    type.Field("pokes", &TestPeer::pokes);
    type.Operation("Poke", &TestPeer::Poke);
    type.Operation("SetId", &TestPeer::SetId);
    type.Operation("SetWeight", &TestPeer::SetWeight);
    type.Operation("SetTitle", &TestPeer::SetTitle);
    type.Operation("SetMood", &TestPeer::SetMood);
}

REGISTER_TYPE(TestPeerB) {
    // Brings in TestPeer's fields and operations, so TestPeerB answers to id and SetMood without
    // listing them again.
    type.Base<TestPeer>();
    type.Field("shouts", &TestPeerB::shouts);
    type.Operation("Shout", &TestPeerB::Shout);
}

REGISTER_TYPE(TestFields) {
    type.Field("flag", &TestFields::flag);
    type.Field("count", &TestFields::count);
    type.Field("speed", &TestFields::speed);
    type.Field("title", &TestFields::title);
    type.Field("mood", &TestFields::mood);
    type.Field("offset", &TestFields::offset);
    type.Field("tint", &TestFields::tint);
    type.Field("shade", &TestFields::shade);
    type.Field("target", &TestFields::target);
    type.Field("peer", &TestFields::peer);
    type.Field("chosenPeer", &TestFields::chosenPeer);
    type.Field("numbers", &TestFields::numbers);
    type.Field("targets", &TestFields::targets);
    type.Field("stop", &TestFields::stop);
    type.Field("stops", &TestFields::stops);
    type.Field("prefab", &TestFields::prefab);
    // version and defaultStop are static, so these are plain pointers and can be read with no
    // instance.
    type.Field("version", &TestFields::version);
    type.Field("defaultStop", &TestFields::defaultStop);
    // Has no member behind it: the value is computed on reading, so two stops read as "2".
    type.Property("stopCount", [](const TestFields& f) { return static_cast<int>(f.stops.size()); });
}

REGISTER_TYPE(TestChainLoader) {
    type.Field("next", &TestChainLoader::next);
}

REGISTER_TYPE(TestLink) {
    type.Field("self", &TestLink::self);
    type.Field("shadow", &TestLink::shadow);
    type.Field("shadowProbe", &TestLink::shadowProbe);
}

} // namespace engine::test
