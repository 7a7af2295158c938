#pragma once
// The broadphase's pair cache, with each proxy's pairs at hand.

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace engine {

// Bullet's hashed pair cache walks every pair of the world to drop one proxy's, so unloading N
// bodies that rest on one floor walks N pairs N times. This one keeps each proxy's partners and
// visits only those, in the order Bullet's walk would (by place in the pair array), so the pairs,
// contacts and simulation come out exactly as before.
std::unique_ptr<btHashedOverlappingPairCache> MakeIndexedPairCache();

} // namespace engine
