// A fresh in-memory store, a fake clock and fresh collection instances for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "numbers/Clock.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/state/RemoteConfigHolder.h"
#include "support/TestSupport.h"

namespace bz::test {

inline constexpr const char* kTestPassword = "0123456789abcdefghijklmnopqrstuv";

class PersistenceTest : public ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        SetClock(&clock_);  // the fresh process starts on the system clock
        InstallStore(std::make_unique<MemoryPrefsStore>());
        RemoteConfigHolder::Instance().SetInterstitialConfig({});
    }

    void InstallStore(std::unique_ptr<IPrefsStore> store) {
        ResetCollectionInstances();
        auto* raw = store.get();
        PersistenceManager::Instance().Configure(std::move(store), dir_.path(), kTestPassword);
        store_ = raw;
    }
    // Ends the "process": the next use of a collection loads it from the store again.
    void Restart() { ResetCollectionInstances(); }

    PersistenceManager& Pm() { return PersistenceManager::Instance(); }
    IPrefsStore& Store() { return *store_; }

    TempDir dir_;
    FakeClock clock_;
    IPrefsStore* store_ = nullptr;
};

}  // namespace bz::test
