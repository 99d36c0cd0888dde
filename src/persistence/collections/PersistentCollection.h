// What every collection kind shares: the load, the save and the write-back check.
#pragma once

#include <optional>
#include <string>

namespace bz {

class PersistentCollection {
public:
    virtual ~PersistentCollection() = default;
    PersistentCollection(const PersistentCollection&) = delete;
    PersistentCollection& operator=(const PersistentCollection&) = delete;

    // The store name: the class name of the collection.
    const std::string& Name() const { return name_; }
    // Quiet interval (game-time seconds) after which a change triggers a write-back.
    virtual float CacheInterval() const { return 10.0f; }
    // When true every change first writes the current content back.
    virtual bool ForceSaved() const { return false; }

    float LastCacheTime() const { return lastCacheTime_; }
    bool UpdatedSinceLastCache() const { return updatedSinceLastCache_; }

protected:
    PersistentCollection(std::string name, bool inFile) : name_(std::move(name)), inFile_(inFile) {}

    // Run by every changing operation before it changes the cache, and by the constructor of
    // each kind (where it loads).
    void Sync();
    void LoadPersistent();
    void SavePersistent();
    void MarkChanged() { updatedSinceLastCache_ = true; }

    // Replaces the cache with the content of the stored text; throws on text that is invalid.
    virtual void LoadContent(const std::optional<std::string>& text) = 0;
    // Empties the cache (what an unreadable entry becomes).
    virtual void ResetContent() = 0;
    // None: nothing to store (the entry is deleted).
    virtual std::optional<std::string> SaveContent() const = 0;

private:
    std::string name_;
    bool inFile_;
    float lastCacheTime_ = -1.0f;
    bool updatedSinceLastCache_ = false;
};

}  // namespace bz
