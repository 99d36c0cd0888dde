// What the save tool does to a store: dump, check, read and write keys, replace a collection.
#pragma once

#include <string>
#include <vector>

#include "persistence/store/JsonValues.h"

namespace bz {

// A refused command; the message is for the person at the terminal.
class SaveToolError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SaveDump final {
    // Member per stored collection, in its stored JSON form; unreadable ones are left out.
    ordered_json collections = ordered_json::object();
    std::vector<std::string> errors;
};

struct SaveCheck final {
    std::vector<std::string> problems;     // entries that do not decrypt or parse
    std::vector<std::string> quarantined;  // entries kept aside after an earlier failure
    std::vector<std::string> readable;     // collections that are fine
    bool Ok() const { return problems.empty() && quarantined.empty(); }
};

// None of these goes through the collection instances, so none of them quarantines.
SaveDump DumpSave();
SaveCheck CheckSave();
// The common-data value of a key, with its type, as JSON text ("true", "12", "\"1.5K\"").
std::string GetCommonValue(const std::string& key);
// Parses text by the key's type and stores it: bools true/false, integers in decimal, texts
// as they are (a JSON string with quotes is also taken), coins as a big-number text.
void SetCommonValue(const std::string& key, const std::string& text);
// Replaces one collection's whole content with JSON in its stored form.
void PutCollection(const std::string& name, const std::string& jsonText);

}  // namespace bz
