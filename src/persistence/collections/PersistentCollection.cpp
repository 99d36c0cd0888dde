#include "persistence/collections/PersistentCollection.h"

#include <spdlog/spdlog.h>

#include <exception>

#include "numbers/Clock.h"
#include "persistence/store/PersistenceManager.h"

namespace bz {
namespace {

float GameTimeNow() {
    return static_cast<float>(GetClock().GameTime());
}

}  // namespace

void PersistentCollection::Sync() {
    if (lastCacheTime_ < 0.0f) {
        LoadPersistent();
        return;
    }
    if (ForceSaved()) {
        SavePersistent();
    } else if (GameTimeNow() - lastCacheTime_ > CacheInterval() && updatedSinceLastCache_) {
        SavePersistent();
    }
}

void PersistentCollection::LoadPersistent() {
    lastCacheTime_ = GameTimeNow();
    updatedSinceLastCache_ = false;
    PersistenceManager& pm = PersistenceManager::Instance();
    try {
        LoadContent(inFile_ ? pm.GetFile(name_) : pm.GetPrefs(name_));
        return;
    } catch (const std::exception& e) {
        // The game must start: keep the unreadable text aside and begin this collection empty.
        spdlog::error("persistence: stored {} is unreadable ({}); starting it empty", name_,
                      e.what());
    }
    ResetContent();
    if (inFile_) {
        if (auto aside = pm.QuarantineFile(name_)) {
            spdlog::error("persistence: kept the unreadable {} as {}", name_, aside->string());
        }
    } else if (auto aside = pm.QuarantinePrefs(name_)) {
        spdlog::error("persistence: kept the unreadable {} under key {}", name_, *aside);
    }
}

void PersistentCollection::SavePersistent() {
    lastCacheTime_ = GameTimeNow();
    updatedSinceLastCache_ = false;
    PersistenceManager& pm = PersistenceManager::Instance();
    bool stored = true;
    try {
        std::optional<std::string> text = SaveContent();
        if (!text) {
            if (inFile_) {
                pm.DeleteFile(name_);
            } else {
                pm.DeletePrefs(name_);
            }
        } else {
            stored = inFile_ ? pm.SetFile(name_, *text) : pm.SetPrefs(name_, *text);
        }
    } catch (...) {
        // The caller hears of it; the change must still count as unsaved.
        updatedSinceLastCache_ = true;
        throw;
    }
    // A write the store refused stays pending, so the next check tries again.
    if (!stored) {
        updatedSinceLastCache_ = true;
    }
}

}  // namespace bz
