// Collection kind: an ordered list of models, stored as one JSON array.
#pragma once

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/collections/CollectionInterfaces.h"
#include "persistence/store/JsonValues.h"
#include "persistence/collections/PersistentCollection.h"
#include "persistence/store/Storage.h"

namespace bz {

template <class TModel, class TStorage>
class BaseListCollection : public PersistentCollection,
                           public IListCollection<TModel>,
                           public IDBSerializer<std::vector<TModel>> {
public:
    using Content = std::vector<TModel>;

    // The cached model itself (see BaseDictCollection::Get).
    TModel& Get(size_t i) override {
        if (i >= cacheSpace.size()) {
            throw std::out_of_range(Name() + ": index " + std::to_string(i) + " outside the list");
        }
        return cacheSpace[i];
    }
    std::vector<TModel> GetAll() const override { return cacheSpace; }
    size_t Count() const { return cacheSpace.size(); }

    void AddRange(std::vector<TModel> models) override {
        Sync();
        cacheSpace.insert(cacheSpace.end(), std::make_move_iterator(models.begin()),
                          std::make_move_iterator(models.end()));
        MarkChanged();
    }
    void Insert(size_t i, TModel model) override {
        Sync();
        if (i > cacheSpace.size()) {
            throw std::out_of_range(Name() + ": insert at " + std::to_string(i) +
                                    " beyond the end");
        }
        cacheSpace.insert(cacheSpace.begin() + static_cast<std::ptrdiff_t>(i), std::move(model));
        MarkChanged();
    }
    void Prepend(TModel model) override { Insert(0, std::move(model)); }
    void Append(TModel model) override { Insert(cacheSpace.size(), std::move(model)); }
    void RemoveAt(size_t i) override {
        Sync();
        if (i >= cacheSpace.size()) {
            throw std::out_of_range(Name() + ": index " + std::to_string(i) + " outside the list");
        }
        cacheSpace.erase(cacheSpace.begin() + static_cast<std::ptrdiff_t>(i));
        MarkChanged();
    }
    void Remove(const TModel& model) override {
        Sync();
        auto it = std::find(cacheSpace.begin(), cacheSpace.end(), model);
        if (it != cacheSpace.end()) {
            cacheSpace.erase(it);
        }
        MarkChanged();
    }
    void ClearAll() override {
        Sync();
        cacheSpace.clear();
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
        ordered_json json = ordered_json::array();
        for (const TModel& model : t) {
            json.push_back(WriteModel(model));
        }
        return DumpCompact(json);
    }
    static Content ParseContent(const std::optional<std::string>& r) {
        Content content;
        const std::optional<ordered_json> json = ParseStoredJson(r);
        if (!json) {
            return content;
        }
        if (!json->is_array()) {
            throw std::invalid_argument("stored text is not a JSON array");
        }
        content.reserve(json->size());
        for (const ordered_json& value : *json) {
            TModel model{};
            ReadModel(value, model);
            content.push_back(std::move(model));
        }
        return content;
    }

    const Content& CacheSpace() const { return cacheSpace; }

protected:
    explicit BaseListCollection(std::string name)
        : PersistentCollection(std::move(name), kStoredInFile<TStorage>) {
        Sync();
    }

    void LoadContent(const std::optional<std::string>& text) override {
        cacheSpace = Deserialize(text);
    }
    void ResetContent() override { cacheSpace.clear(); }
    std::optional<std::string> SaveContent() const override { return Serialize(cacheSpace); }

    Content cacheSpace;
};

}  // namespace bz
