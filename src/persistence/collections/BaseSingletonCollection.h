// Collection kind: one model or none, stored as the model's JSON.
#pragma once

#include <optional>
#include <string>

#include "persistence/collections/CollectionInterfaces.h"
#include "persistence/store/JsonValues.h"
#include "persistence/collections/PersistentCollection.h"
#include "persistence/store/Storage.h"

namespace bz {

template <class TModel, class TStorage>
class BaseSingletonCollection : public PersistentCollection,
                                public ISingletonCollection<TModel>,
                                public IDBSerializer<std::optional<TModel>> {
public:
    using Content = std::optional<TModel>;

    const std::optional<TModel>& Get() const override { return cacheSpace; }
    void Set(TModel model) override {
        Sync();
        cacheSpace = std::move(model);
        MarkChanged();
    }
    void Remove() override {
        Sync();
        cacheSpace.reset();
        MarkChanged();
    }
    // With no model there is no text to encrypt: the stored entry is deleted instead.
    void Save() override { SavePersistent(); }

    std::optional<std::string> Serialize(const Content& t) const override {
        return WriteContent(t);
    }
    Content Deserialize(const std::optional<std::string>& r) const override {
        return ParseContent(r);
    }

    static std::optional<std::string> WriteContent(const Content& t) {
        if (!t) {
            return std::nullopt;
        }
        return DumpCompact(WriteModel(*t));
    }
    static Content ParseContent(const std::optional<std::string>& r) {
        const std::optional<ordered_json> json = ParseStoredJson(r);
        if (!json) {
            return std::nullopt;
        }
        TModel model{};
        ReadModel(*json, model);
        return model;
    }

protected:
    explicit BaseSingletonCollection(std::string name)
        : PersistentCollection(std::move(name), kStoredInFile<TStorage>) {
        Sync();
    }

    void LoadContent(const std::optional<std::string>& text) override {
        cacheSpace = Deserialize(text);
    }
    void ResetContent() override { cacheSpace.reset(); }
    std::optional<std::string> SaveContent() const override { return Serialize(cacheSpace); }

    Content cacheSpace;
};

}  // namespace bz
