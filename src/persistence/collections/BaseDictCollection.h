// Collection kind: a dictionary from text key to a model, stored as one JSON object.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/collections/CollectionInterfaces.h"
#include "persistence/store/JsonValues.h"
#include "persistence/collections/OrderedDict.h"
#include "persistence/collections/PersistentCollection.h"
#include "persistence/store/Storage.h"

namespace bz {

template <class TModel, class TStorage>
class BaseDictCollection : public PersistentCollection,
                           public IDictCollection<TModel>,
                           public IDBSerializer<OrderedDict<TModel>> {
public:
    using Content = OrderedDict<TModel>;

    bool Contains(std::string_view key) const override { return cacheSpace.Contains(key); }
    // The cached model itself: a change to it is in the collection at once and reaches the
    // store with the next save. Valid until the next change to the collection.
    TModel& Get(std::string_view key) override { return cacheSpace.At(key); }
    TModel GetIfContains(std::string_view key, TModel returnOnDefault) const override {
        const TModel* found = cacheSpace.Find(key);
        return found ? *found : returnOnDefault;
    }
    std::vector<TModel> GetAll() const override {
        std::vector<TModel> all;
        all.reserve(cacheSpace.Size());
        for (const auto& [key, model] : cacheSpace.Entries()) {
            all.push_back(model);
        }
        return all;
    }
    std::vector<std::string> GetAllKeys() const override {
        std::vector<std::string> keys;
        keys.reserve(cacheSpace.Size());
        for (const auto& [key, model] : cacheSpace.Entries()) {
            keys.push_back(key);
        }
        return keys;
    }
    void Set(std::string_view key, TModel model) override {
        Sync();
        cacheSpace.Set(key, std::move(model));
        MarkChanged();
    }
    void SetAndSave(std::string_view key, TModel model) override {
        Set(key, std::move(model));
        Save();
    }
    void Remove(std::string_view key) override {
        Sync();
        cacheSpace.Erase(key);
        MarkChanged();
    }
    void ClearAll() override {
        Sync();
        cacheSpace.Clear();
        MarkChanged();
    }
    void Save() override { SavePersistent(); }

    std::optional<std::string> Serialize(const Content& t) const override {
        return WriteContent(t);
    }
    Content Deserialize(const std::optional<std::string>& r) const override {
        return ParseContent(r);
    }

    // The stored forms, usable without an instance (tools, archive checks).
    static std::string WriteContent(const Content& t) {
        ordered_json json = ordered_json::object();
        // The keys are unique already: appending skips the ordered object's linear search,
        // which made big saves quadratic.
        auto& members = static_cast<ordered_json::object_t::Container&>(
            json.get_ref<ordered_json::object_t&>());
        members.reserve(t.Size());
        for (const auto& [key, model] : t.Entries()) {
            members.emplace_back(key, WriteModel(model));
        }
        return DumpCompact(json);
    }
    static Content ParseContent(const std::optional<std::string>& r) {
        Content content;
        const std::optional<ordered_json> json = ParseStoredJson(r);
        if (!json) {
            return content;
        }
        if (!json->is_object()) {
            throw std::invalid_argument("stored text is not a JSON object");
        }
        for (const auto& [key, value] : json->items()) {
            TModel model{};
            ReadModel(value, model);
            content.Set(key, std::move(model));
        }
        return content;
    }

    const Content& CacheSpace() const { return cacheSpace; }

protected:
    explicit BaseDictCollection(std::string name)
        : PersistentCollection(std::move(name), kStoredInFile<TStorage>) {
        Sync();
    }

    void LoadContent(const std::optional<std::string>& text) override {
        cacheSpace = Deserialize(text);
    }
    void ResetContent() override { cacheSpace.Clear(); }
    std::optional<std::string> SaveContent() const override { return Serialize(cacheSpace); }

    Content cacheSpace;
};

}  // namespace bz
