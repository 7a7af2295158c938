// The indexed pair cache drops a proxy's pairs as Bullet's own cache does: the same pairs left, at
// the same places, so contacts and the simulation come out the same.

#include "engine/physics/PhysicsPairCache.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace engine {
namespace {

std::vector<std::pair<int, int>> PairsOf(btHashedOverlappingPairCache& cache) {
    std::vector<std::pair<int, int>> pairs;
    const btBroadphasePairArray& array = cache.getOverlappingPairArray();
    for (int i = 0; i < array.size(); ++i)
        pairs.emplace_back(array[i].m_pProxy0->m_uniqueId, array[i].m_pProxy1->m_uniqueId);
    return pairs;
}

TEST(IndexedPairCache, DropsAProxysPairsLeavingWhatBulletsOwnCacheLeaves) {
    constexpr int kProxies = 60;
    std::vector<btBroadphaseProxy> proxies(kProxies);
    for (int i = 0; i < kProxies; ++i) {
        proxies[i].m_uniqueId = i + 1;
        proxies[i].m_collisionFilterGroup = 1;
        proxies[i].m_collisionFilterMask = -1;
    }
    btHashedOverlappingPairCache bullet;
    std::unique_ptr<btHashedOverlappingPairCache> indexed = MakeIndexedPairCache();
    // One floor under everything, and random pairs among the rest, in a shuffled order.
    std::vector<std::pair<int, int>> adds;
    for (int i = 1; i < kProxies; ++i)
        adds.emplace_back(0, i);
    std::mt19937 random(7u);
    std::uniform_int_distribution<int> any(1, kProxies - 1);
    for (int i = 0; i < 200; ++i)
        adds.emplace_back(any(random), any(random));
    std::shuffle(adds.begin(), adds.end(), random);
    for (const auto& [a, b] : adds) {
        if (a == b) continue;
        bullet.addOverlappingPair(&proxies[a], &proxies[b]);
        indexed->addOverlappingPair(&proxies[a], &proxies[b]);
    }
    ASSERT_EQ(PairsOf(*indexed), PairsOf(bullet));
    // Proxies go as bodies do when a scene unloads, the floor among them.
    std::vector<int> order(kProxies);
    for (int i = 0; i < kProxies; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (const int gone : order) {
        SCOPED_TRACE(gone);
        bullet.cleanProxyFromPairs(&proxies[gone], nullptr);
        indexed->cleanProxyFromPairs(&proxies[gone], nullptr);
        bullet.removeOverlappingPairsContainingProxy(&proxies[gone], nullptr);
        indexed->removeOverlappingPairsContainingProxy(&proxies[gone], nullptr);
        ASSERT_EQ(PairsOf(*indexed), PairsOf(bullet));
    }
    EXPECT_EQ(indexed->getNumOverlappingPairs(), 0);
}

} // namespace
} // namespace engine
