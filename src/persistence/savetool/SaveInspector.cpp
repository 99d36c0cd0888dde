/*
 * Reads, checks and edits save entries straight in the store through PersistenceManager. DumpSave
 * and CheckSave collect the fault of each entry and carry on, while the commands for a single key
 * or collection throw SaveToolError at the first fault. Edits validate first and write last:
 * SetCommonValue loads the whole common object, replaces one member and stores the object again,
 * and PutCollection stores what the catalogue's parser returned. A live collection instance has
 * its own cache and does not notice these edits.
 */
#include "persistence/savetool/SaveInspector.h"

#include <charconv>
#include <filesystem>
#include <limits>

#include "numbers/BigNumber.h"
#include "persistence/collections/BaseJsonCollection.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataKey.h"
#include "persistence/store/PersistenceManager.h"

namespace bz {
namespace {

// from_chars accepts no leading space or plus sign and stops at the first character that does not
// fit, so the end test refuses "12abc". A number too big for T sets ec: "3000000000" fails as
// int32_t and passes as int64_t.
template <class T>
T ParseInteger(const std::string& key, const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw SaveToolError(key + " takes an integer; '" + text + "' is not one in range");
    }
    return value;
}

// The values a key may hold; the game misbehaves on anything outside.
void CheckRange(const std::string& key, int64_t value) {
    // Without a special case below, a key takes zero or more, so negative numbers are refused for
    // every integer key.
    int64_t low = 0;
    int64_t high = std::numeric_limits<int64_t>::max();
    if (key == "GameLv" || key == "GameUnlockLv" || key == "PlayerLv" || key == "BuildingId" ||
        key == "Chapter") {
        low = 1;
    }
    if (key == "GuideStep") {
        high = 16;
    }
    // Both ends are allowed. GuideStep 17 gives "takes 0 to 16", and PlayerLv 0 gives "takes 1 or
    // more", since the upper limit is named only when it was narrowed.
    if (value < low || value > high) {
        throw SaveToolError(key + " takes " + std::to_string(low) +
                            (high == std::numeric_limits<int64_t>::max()
                                 ? " or more"
                                 : " to " + std::to_string(high)) +
                            "; " + std::to_string(value) + " is out of range");
    }
}

// A coin text as the game writes it: digits, at most one point, then the unit letters.
bool IsCoinText(std::string_view text) {
    size_t i = 0;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // A point counts only after a digit, so ".5" stops here with no digits and is refused.
            // A second point ends the loop and then fails the letter test, as in "1.5.2".
            ++digits;
        } else if (c == '.' && !point && digits > 0) {
            point = true;
        } else {
            break;
        }
    }
    // The digit test must come first: with at least one digit i is 1 or more, so text[i - 1]
    // exists even though an empty text leaves i at 0. The second half refuses "5." and "5.K".
    if (digits == 0 || text[i - 1] == '.') {
        return false;
    }
    // Whatever follows the number must be letters. In "1.5K" i stands at 3 and K passes; "12" has
    // nothing left and passes too.
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
            return false;
        }
    }
    return true;
}

CommonDataKeyInfo RequireKey(const std::string& key) {
    std::optional<CommonDataKeyInfo> info = FindCommonDataKey(key);
    if (!info) {
        throw SaveToolError("there is no common-data key " + key);
    }
    return *info;
}

// Any read failure becomes a SaveToolError. SetCommonValue relies on this: it stops here and does
// not replace unreadable common data with a nearly empty object.
ordered_json ReadCommon() {
    try {
        return ParseJsonCollectionText(
            PersistenceManager::Instance().GetPrefs(kBaseJsonCollectionName));
    } catch (const std::exception& e) {
        throw SaveToolError(std::string("the common data is unreadable (") + e.what() +
                            "); run check");
    }
}

}  // namespace

SaveDump DumpSave() {
    SaveDump dump;
    PersistenceManager& pm = PersistenceManager::Instance();
    for (const CollectionEntry& entry : AllCollections()) {
        try {
            if (std::optional<std::string> text = pm.GetPrefs(entry.name)) {
                dump.collections[std::string(entry.name)] = entry.parse(*text);
            }
        } catch (const std::exception& e) {
            dump.errors.push_back(std::string(entry.name) + ": " + e.what());
        }
    }
    return dump;
}

SaveCheck CheckSave() {
    SaveCheck check;
    PersistenceManager& pm = PersistenceManager::Instance();
    // The walk goes over the store's keys and not the catalogue, so entries that belong to no
    // collection are checked as well.
    for (const std::string& key : pm.Store().Keys()) {
        if (PersistenceManager::IsInternalKey(key)) {
            continue;
        }
        // A quarantined key is the original store key followed by the suffix. The part before it
        // is looked up to name the owner, and the entry is listed without being opened.
        if (size_t at = key.find(kQuarantineSuffix); at != std::string::npos) {
            const CollectionEntry* owner = FindCollectionByStoreKey(key.substr(0, at));
            check.quarantined.push_back(key + (owner ? " (" + std::string(owner->name) + ")" : ""));
            continue;
        }
        const CollectionEntry* entry = FindCollectionByStoreKey(key);
        std::string label = entry ? std::string(entry->name) : "entry " + key;
        try {
            std::optional<std::string> text = pm.Store().GetString(key);
            // A row that has no text makes value() throw, which the handler below turns into a
            // problem for this key like any decrypt or parse failure.
            std::string plain = pm.OpenStoredRow(key, text.value());
            if (entry) {
                entry->parse(plain);
            } else if (!ordered_json::accept(plain)) {
                // Without a catalogue entry there is no parser to ask, so such a row only has to
                // be valid JSON.
                throw std::invalid_argument("not valid JSON");
            }
            check.readable.push_back(label);
        } catch (const std::exception& e) {
            check.problems.push_back(label + ": " + e.what());
        }
    }
    std::error_code ec;
    std::filesystem::path files = pm.DataDir() / "Files";
    // With the error code passed in, a missing directory gives an empty iteration and no
    // exception, so a save without this folder is no problem.
    for (const auto& file : std::filesystem::directory_iterator(files, ec)) {
        std::string name = file.path().filename().string();
        if (name.find(kQuarantineSuffix) != std::string::npos) {
            check.quarantined.push_back("file " + name);
        }
    }
    return check;
}

std::string GetCommonValue(const std::string& key) {
    CommonDataKeyInfo info = RequireKey(key);
    ordered_json common = ReadCommon();
    auto it = common.find(key);
    // A missing key and a stored null both read as the key's default, which is already JSON text.
    if (it == common.end() || it->is_null()) {
        return std::string(info.defaultJson);
    }
    // The stored value is converted to the key's declared type and then dumped, so the output
    // follows that type even where the store holds another form. Texts come out with their JSON
    // quotes.
    switch (info.type) {
        case CommonDataType::Bool:
            return ordered_json(ConvertLooseValue<bool>(*it)).dump();
        case CommonDataType::Int32:
            return ordered_json(ConvertLooseValue<int32_t>(*it)).dump();
        case CommonDataType::Int64:
            return ordered_json(ConvertLooseValue<int64_t>(*it)).dump();
        case CommonDataType::Text:
        case CommonDataType::BigNumber: {
            std::optional<std::string> text = ConvertLooseValue<std::optional<std::string>>(*it);
            return text ? ordered_json(*text).dump() : "null";
        }
    }
    return "null";
}

void SetCommonValue(const std::string& key, const std::string& text) {
    CommonDataKeyInfo info = RequireKey(key);
    ordered_json common = ReadCommon();
    switch (info.type) {
        case CommonDataType::Bool:
            // Only these exact spellings count; "TRUE" and "1" are refused.
            if (text != "true" && text != "false") {
                throw SaveToolError(key + " takes true or false");
            }
            common[key] = text == "true";
            break;
        case CommonDataType::Int32: {
            const int32_t v = ParseInteger<int32_t>(key, text);
            CheckRange(key, v);
            common[key] = v;
            break;
        }
        case CommonDataType::Int64: {
            const int64_t v = ParseInteger<int64_t>(key, text);
            CheckRange(key, v);
            common[key] = v;
            break;
        }
        case CommonDataType::Text: {
            // With exceptions off, text that is not JSON parses to a discarded value, which is no
            // string, so the raw text is stored. Typing "abc" with its quotes stores abc, and
            // typing 12 stores the text 12, not a number.
            ordered_json quoted = ordered_json::parse(text, nullptr, false);
            common[key] = quoted.is_string() ? quoted.get<std::string>() : text;
            break;
        }
        case CommonDataType::BigNumber:
            if (!IsCoinText(text)) {
                throw SaveToolError(key + " takes a coin text like 1.5K; '" + text +
                                    "' is not one");
            }
            try {
                // Parsing and printing again stores the coins in BigNumber's own notation, which
                // may differ from what was typed.
                common[key] = BigNumber::Parse(text).ToString();
            } catch (const std::exception& e) {
                throw SaveToolError(key + " takes a coin text like 1.5K: " + e.what());
            }
            break;
    }
    if (!PersistenceManager::Instance().SetPrefs(kBaseJsonCollectionName, common.dump())) {
        throw SaveToolError("the store did not take the write");
    }
}

void PutCollection(const std::string& name, const std::string& jsonText) {
    const CollectionEntry* entry = FindCollection(name);
    if (entry == nullptr) {
        // The names are gathered only for the message, so a mistyped one is answered with the
        // possible choices.
        std::string known;
        for (const CollectionEntry& e : AllCollections()) {
            known += (known.empty() ? "" : ", ") + std::string(e.name);
        }
        throw SaveToolError("there is no collection " + name + " (known: " + known + ")");
    }
    std::string canonical;
    try {
        // The parser runs before the write, so invalid JSON leaves the stored collection as it
        // was.
        canonical = entry->parse(jsonText).dump();
    } catch (const std::exception& e) {
        throw SaveToolError("the JSON is not a valid " + name + ": " + e.what());
    }
    if (!PersistenceManager::Instance().SetPrefs(name, canonical)) {
        throw SaveToolError("the store did not take the write");
    }
}

}  // namespace bz
