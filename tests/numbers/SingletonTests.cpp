/*
 * Checks that concurrent first use builds one instance and that destroying it lets the next call
 * build another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "numbers/Singleton.h"

namespace bz {
namespace {

std::atomic<int> constructions{0};

class Counted final : public Singleton<Counted> {
public:
    int value = 7;

private:
    friend class Singleton<Counted>;
    Counted() { ++constructions; }
};

}  // namespace

TEST(Singleton, CreatesOnceAcrossThreads) {
    // An instance left by another test would hide the construction, so it goes before the counter
    // is cleared.
    Counted::DestroyInstance();
    constructions = 0;
    std::vector<Counted*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread writes only its own slot of a vector sized beforehand, so no lock is needed.
        threads.emplace_back([&seen, i] { seen[i] = &Counted::Instance(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(constructions.load(), 1);
    for (Counted* p : seen) {
        EXPECT_EQ(p, &Counted::Instance());
    }
    EXPECT_EQ(Counted::Instance().value, 7);
}

TEST(Singleton, DestroyInstanceGivesAFreshOne) {
    Counted::Instance().value = 3;
    Counted::DestroyInstance();
    EXPECT_EQ(Counted::Instance().value, 7);
}

}  // namespace bz
