// Binds CSV columns to record fields by exact header name and converts every cell.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "numbers/TypeConverter.h"
#include "tables/CSVTable.h"
#include "tables/CsvError.h"

namespace bz {

// One column of a record type: its header and how a cell lands in the field.
template <class T>
struct CsvColumn {
    std::string_view name;
    void (*assign)(T& record, const std::string& cell);
};

// Each record type specialises this once, next to its declaration, with
// `static constexpr std::array columns{CsvField<&Record::field>("field"), ...};`.
template <class T>
struct CsvFields;

namespace detail {

template <class>
struct MemberPointer;

template <class C, class M>
struct MemberPointer<M C::*> {
    using Class = C;
    using Type = M;
};

}  // namespace detail

template <auto Member>
constexpr auto CsvField(std::string_view name) {
    using Traits = detail::MemberPointer<decltype(Member)>;
    using Class = typename Traits::Class;
    using Type = typename Traits::Type;
    return CsvColumn<Class>{name, [](Class& record, const std::string& cell) {
                                record.*Member = TypeConverter::DOConvert<Type>(cell);
                            }};
}

template <class T>
const CsvColumn<T>* FindCsvColumn(std::string_view name) {
    for (const CsvColumn<T>& column : CsvFields<T>::columns) {
        if (column.name == name) {
            return &column;
        }
    }
    return nullptr;
}

namespace detail {

template <class T>
void AssignCell(T& record, const CsvColumn<T>& column, const std::string& cell,
                const CSVTable& table, std::size_t line) {
    try {
        column.assign(record, cell);
    } catch (const std::exception& e) {
        throw CsvError(CsvError::Kind::BadCell, table.AssetPath(), line,
                       fmt::format("column '{}', cell '{}': {}", column.name, cell, e.what()));
    }
}

}  // namespace detail

// One record per row: fields named by a header take the converted cell, other headers are
// skipped, fields without a column keep their defaults.
template <class T>
std::vector<T> BindRecords(const CSVTable& table) {
    // Headers are matched to fields once per table, not once per row.
    std::vector<std::pair<std::string_view, const CsvColumn<T>*>> plan;
    for (const std::string& header : table.Headers()) {
        const CsvColumn<T>* column = FindCsvColumn<T>(header);
        if (column == nullptr) {
            continue;
        }
        bool seen = false;
        for (const auto& step : plan) {
            seen = seen || step.first == header;
        }
        // With two equal headers the row holds only the first cell, so one pass does.
        if (!seen) {
            plan.emplace_back(header, column);
        }
    }

    std::vector<T> records;
    records.reserve(table.Records().size());
    for (const CSVRecord& row : table.Records()) {
        T record{};
        for (const auto& [header, column] : plan) {
            if (const std::string* cell = row.GetField(header)) {
                detail::AssignCell(record, *column, *cell, table, row.SourceLine());
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

// One record from a key-value table: each row names a field in keyColumn and gives its value
// in valueColumn. Rows naming no field are skipped; a later row for a field wins.
template <class T>
T BindKeyValue(const CSVTable& table, std::string_view keyColumn, std::string_view valueColumn) {
    T record{};
    for (const CSVRecord& row : table.Records()) {
        const std::string* key = row.GetField(keyColumn);
        if (key == nullptr) {
            continue;
        }
        const CsvColumn<T>* column = FindCsvColumn<T>(*key);
        if (column == nullptr) {
            continue;
        }
        const std::string* value = row.GetField(valueColumn);
        if (value == nullptr) {
            throw CsvError(CsvError::Kind::BadCell, table.AssetPath(), row.SourceLine(),
                           fmt::format("no '{}' column for '{}'", valueColumn, *key));
        }
        detail::AssignCell(record, *column, *value, table, row.SourceLine());
    }
    return record;
}

}  // namespace bz
