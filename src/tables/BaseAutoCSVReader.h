// The generic table reader every table's reader builds on.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "tables/CSVLoader.h"
#include "tables/CsvBinder.h"
#include "tables/RowDict.h"

namespace bz {

template <class T>
class BaseAutoCSVReader {
public:
    // The records of the table at path, in file order. Throws CsvError.
    static std::vector<T> RealLoadConfig(std::string_view path) {
        return BindRecords<T>(CSVLoader::LoadCSV(path));
    }

    // One record filled from the key-value table at path. Throws CsvError.
    static T RealLoadNative(std::string_view path, std::string_view nativeKey,
                            std::string_view nativeVal) {
        return BindKeyValue<T>(CSVLoader::LoadCSV(path), nativeKey, nativeVal);
    }

protected:
    // Walks the list in order, so a later row with the same key replaces an earlier one (in
    // the earlier one's place); iteration follows the file.
    template <class Key>
    static RowDict<Key, T> IndexBy(const std::vector<T>& list, Key T::*key) {
        RowDict<Key, T> dict;
        for (const T& record : list) {
            dict.insert_or_assign(record.*key, record);
        }
        return dict;
    }
};

}  // namespace bz
