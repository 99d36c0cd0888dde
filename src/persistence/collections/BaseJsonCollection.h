// Collection kind: loosely typed values (integers, bools, texts) by text key, one JSON object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "persistence/collections/CollectionInterfaces.h"
#include "persistence/store/JsonValues.h"
#include "persistence/collections/PersistentCollection.h"
#include "persistence/store/Storage.h"

namespace bz {

// The store name of the generic JSON collection used without a subclass.
inline constexpr const char* kBaseJsonCollectionName = "BaseJsonCollection`1";

// The loose conversion of a stored value to a requested type (0, false or none when the kinds
// do not convert). Defined for bool, int32_t, int64_t and std::optional<std::string>.
template <class T>
T ConvertLooseValue(const ordered_json& value);

template <>
bool ConvertLooseValue<bool>(const ordered_json& value);
template <>
int32_t ConvertLooseValue<int32_t>(const ordered_json& value);
template <>
int64_t ConvertLooseValue<int64_t>(const ordered_json& value);
template <>
std::optional<std::string> ConvertLooseValue<std::optional<std::string>>(const ordered_json& value);

// Validates a JSON text as the content of a JSON collection; throws when it is not.
ordered_json ParseJsonCollectionText(const std::optional<std::string>& text);

template <class T>
inline constexpr bool kLooseValueType =
    std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, std::optional<std::string>>;

template <class TStorage>
class BaseJsonCollection : public PersistentCollection,
                           public IJsonCollection,
                           public IDBSerializer<ordered_json> {
public:
    using Content = ordered_json;

    BaseJsonCollection() : BaseJsonCollection(kBaseJsonCollectionName) {}

    // Typed forms: bool, int32_t, int64_t and std::optional<std::string>. A member stored as
    // JSON null reads as absent.
    template <class T>
    T GetValue(std::string_view key, T returnOnDefault) const {
        static_assert(kLooseValueType<T>, "GetValue reads bool, int32_t, int64_t or text");
        auto it = cacheSpace.find(key);
        if (it == cacheSpace.end() || it->is_null()) {
            return returnOnDefault;
        }
        return ConvertLooseValue<T>(*it);
    }
    std::string GetValue(std::string_view key, const std::string& returnOnDefault) const {
        return GetValue<std::optional<std::string>>(key, returnOnDefault).value_or(returnOnDefault);
    }

    template <class T>
    void SetValue(std::string_view key, const T& value) {
        static_assert(kLooseValueType<T> || std::is_same_v<T, std::string>,
                      "SetValue stores bool, int32_t, int64_t or text");
        Sync();
        ordered_json stored;
        if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            stored = value ? ordered_json(*value) : ordered_json(nullptr);
        } else {
            stored = value;
        }
        cacheSpace[std::string(key)] = std::move(stored);
        MarkChanged();
    }

    bool Contains(std::string_view key) const { return cacheSpace.contains(key); }
    // Empties the whole cache, every key.
    void Remove() override {
        Sync();
        cacheSpace = ordered_json::object();
        MarkChanged();
    }
    void Save() override { SavePersistent(); }

    std::optional<std::string> Serialize(const Content& t) const override {
        if (t.is_null()) {
            return std::nullopt;
        }
        return DumpCompact(t);
    }
    Content Deserialize(const std::optional<std::string>& r) const override {
        return ParseJsonCollectionText(r);
    }

    const Content& CacheSpace() const { return cacheSpace; }

protected:
    explicit BaseJsonCollection(std::string name)
        : PersistentCollection(std::move(name), kStoredInFile<TStorage>) {
        Sync();
    }

    void LoadContent(const std::optional<std::string>& text) override {
        cacheSpace = Deserialize(text);
    }
    void ResetContent() override { cacheSpace = ordered_json::object(); }
    std::optional<std::string> SaveContent() const override { return Serialize(cacheSpace); }

    Content cacheSpace = ordered_json::object();
};

}  // namespace bz
