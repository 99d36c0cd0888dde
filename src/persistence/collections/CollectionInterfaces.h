// The interfaces of the four collection kinds and of their serialisers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bz {

template <class TContent>
class IDBSerializer {
public:
    virtual ~IDBSerializer() = default;
    virtual std::optional<std::string> Serialize(const TContent& t) const = 0;
    // Throws on text that is not valid for the content.
    virtual TContent Deserialize(const std::optional<std::string>& r) const = 0;
};

template <class TModel>
class IDictCollection {
public:
    virtual ~IDictCollection() = default;
    virtual bool Contains(std::string_view key) const = 0;
    // Throws std::out_of_range for a missing key.
    virtual TModel& Get(std::string_view key) = 0;
    virtual TModel GetIfContains(std::string_view key, TModel returnOnDefault) const = 0;
    virtual std::vector<TModel> GetAll() const = 0;
    virtual std::vector<std::string> GetAllKeys() const = 0;
    virtual void Set(std::string_view key, TModel model) = 0;
    virtual void SetAndSave(std::string_view key, TModel model) = 0;
    virtual void Remove(std::string_view key) = 0;
    virtual void ClearAll() = 0;
    virtual void Save() = 0;
};

template <class TModel>
class IListCollection {
public:
    virtual ~IListCollection() = default;
    // Get, Insert and RemoveAt throw std::out_of_range outside the list.
    virtual TModel& Get(size_t i) = 0;
    virtual std::vector<TModel> GetAll() const = 0;
    virtual void AddRange(std::vector<TModel> models) = 0;
    virtual void Insert(size_t i, TModel model) = 0;
    virtual void Prepend(TModel model) = 0;
    virtual void Append(TModel model) = 0;
    virtual void RemoveAt(size_t i) = 0;
    virtual void Remove(const TModel& model) = 0;
    virtual void ClearAll() = 0;
    virtual void Save() = 0;
};

template <class TModel>
class ISingletonCollection {
public:
    virtual ~ISingletonCollection() = default;
    virtual const std::optional<TModel>& Get() const = 0;
    virtual void Set(TModel model) = 0;
    virtual void Remove() = 0;
    virtual void Save() = 0;
};

class IJsonCollection {
public:
    virtual ~IJsonCollection() = default;
    // GetValue and SetValue are typed templates on BaseJsonCollection.
    virtual void Remove() = 0;
    virtual void Save() = 0;
};

}  // namespace bz
