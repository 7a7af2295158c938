#include "engine/physics/PhysicsPairCache.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {
namespace {

class IndexedPairCache final : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override {
        const int before = getNumOverlappingPairs();
        btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
        if (pair && getNumOverlappingPairs() > before) {
            partners_[a].insert(b);
            partners_[b].insert(a);
        }
        return pair;
    }

    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b,
                                btDispatcher* dispatcher) override {
        if (findPair(a, b)) {
            Forget(a, b);
            Forget(b, a);
        }
        return btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    }

    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        for (const int at : PlacesOf(proxy))
            cleanOverlappingPair(getOverlappingPairArray()[at], dispatcher);
    }

    // Bullet's walk goes up the pair array; a removal moves the last pair into the hole, which the
    // walk looks at next. Going through the same places in the same order makes the same calls.
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        btBroadphasePairArray& pairs = getOverlappingPairArray();
        auto holds = [proxy](const btBroadphasePair& pair) {
            return pair.m_pProxy0 == proxy || pair.m_pProxy1 == proxy;
        };
        for (const int at : PlacesOf(proxy))
            while (at < pairs.size() && holds(pairs[at]))
                removeOverlappingPair(pairs[at].m_pProxy0, pairs[at].m_pProxy1, dispatcher);
        // Were a pair missed, the proxy would be gone under it: Bullet's own walk then finishes.
        if (partners_.contains(proxy))
            btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    }

private:
    // Where `proxy`'s pairs sit in the pair array, lowest first.
    std::vector<int> PlacesOf(btBroadphaseProxy* proxy) {
        std::vector<int> places;
        auto it = partners_.find(proxy);
        if (it == partners_.end()) return places;
        const btBroadphasePair* first = &getOverlappingPairArray()[0];
        for (btBroadphaseProxy* other : it->second)
            if (const btBroadphasePair* pair = findPair(proxy, other))
                places.push_back(static_cast<int>(pair - first));
        std::sort(places.begin(), places.end());
        return places;
    }

    void Forget(btBroadphaseProxy* proxy, btBroadphaseProxy* other) {
        auto it = partners_.find(proxy);
        if (it == partners_.end()) return;
        it->second.erase(other);
        if (it->second.empty()) partners_.erase(it);
    }

    std::unordered_map<btBroadphaseProxy*, std::unordered_set<btBroadphaseProxy*>> partners_;
};

} // namespace

std::unique_ptr<btHashedOverlappingPairCache> MakeIndexedPairCache() {
    return std::make_unique<IndexedPairCache>();
}

} // namespace engine
