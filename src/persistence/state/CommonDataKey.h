// The keys of the common player data, each a constant whose text is its own name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace bz {

// Serves as a scope for constants and is not meant to hold data. The texts are the names under
// which values are stored, so changing one makes existing saves fall back to the default for it.
// kCommonDataKeys spells the names out again instead of using these constants, and the compiler
// does not check that they agree.
struct CommonDataKey final {
    static constexpr const char* InstallVersion = "InstallVersion";
    static constexpr const char* SessionToken = "SessionToken";
    static constexpr const char* IsNewUser = "IsNewUser";
    static constexpr const char* LastServerTimestampMS = "LastServerTimestampMS";
    static constexpr const char* OfflineTimestamp = "OfflineTimestamp";
    // Kept apart from OfflineTimestamp so that writing one leaves the other untouched.
    static constexpr const char* OfflinePaidUntil = "OfflinePaidUntil";
    static constexpr const char* GuideStep = "GuideStep";
    static constexpr const char* GameLv = "GameLv";
    static constexpr const char* GameUnlockLv = "GameUnlockLv";
    static constexpr const char* PlayerLv = "PlayerLv";
    static constexpr const char* PlayerExp = "PlayerExp";
    static constexpr const char* BuildingId = "BuildingId";
    static constexpr const char* QuizCount = "QuizCount";
    static constexpr const char* GridsCount = "GridsCount";
    // Stored as text, not as a JSON number, and read back through BigNumber::Parse.
    static constexpr const char* Coins = "Coins";
    static constexpr const char* Gems = "Gems";
    static constexpr const char* FreeCoinsCount = "FreeCoinsCount";
    static constexpr const char* FreeCoinsTimestamp = "FreeCoinsTimestamp";
    static constexpr const char* FreeGemsCount = "FreeGemsCount";
    static constexpr const char* FreeGemsTimestamp = "FreeGemsTimestamp";
    static constexpr const char* AutoMergeTimestamp = "AutoMergeTimestamp";
    static constexpr const char* AutoTapTimestamp = "AutoTapTimestamp";
    static constexpr const char* TapRevenueTimestamp = "TapRevenueTimestamp";
    static constexpr const char* IdleRevenueTimestamp = "IdleRevenueTimestamp";
    static constexpr const char* Chapter = "Chapter";
    static constexpr const char* MusicOn = "MusicOn";
    static constexpr const char* SoundOn = "SoundOn";
    static constexpr const char* VibrationOn = "VibrationOn";
    // Player settings beyond sound: coin text style (0 letters, 1 scientific), calmer
    // motion, and a question before spending many gems at once.
    static constexpr const char* NumberStyle = "NumberStyle";
    static constexpr const char* ReducedMotion = "ReducedMotion";
    static constexpr const char* ConfirmGemSpending = "ConfirmGemSpending";
    // Read as 50 when absent, and kept even while ConfirmGemSpending is false.
    static constexpr const char* GemConfirmThreshold = "GemConfirmThreshold";
    static constexpr const char* WatchVideoCount = "WatchVideoCount";
    static constexpr const char* WatchInterCount = "WatchInterCount";
    static constexpr const char* GAID = "GAID";
    static constexpr const char* UserId = "UserId";
    static constexpr const char* UserRId = "UserRId";
    static constexpr const char* NetworkCountry = "NetworkCountry";
    static constexpr const char* MergePitDatas = "MergePitDatas";
};

// Text covers both plain and optional strings; the default tells them apart, "null" for optional
// ones and a quoted empty text for the others. BigNumber is a type of its own although its stored
// form is also text, so that a tool can treat it as a number.
enum class CommonDataType { Text, Bool, Int32, Int64, BigNumber };

// What the tools need to know of a key: its type, its default as JSON text ("null" for none)
// and whether its setter saves at once.
struct CommonDataKeyInfo final {
    // Must equal the text of the matching CommonDataKey constant, since FindCommonDataKey compares
    // against it. The view points at a string literal, so copies of the record stay valid.
    std::string_view name;
    CommonDataType type;
    // This is JSON source, so quotes matter: "0" is the number zero, while "\"0\"" is a string
    // holding 0, as Coins needs.
    std::string_view defaultJson;
    // False means that the setter only changes the value in memory, as for MusicOn, and that a
    // later save writes it out.
    bool saves;
};

// One row per key, in the order of the constants above. The size is fixed at 39: an extra row
// without raising it fails to compile, but raising it without adding a row leaves a blank record
// at the end, whose empty name a search for an empty text would match. Each row must agree with
// its getter's fallback and its setter's save; GemConfirmThreshold, for instance, has 50 and false
// because its getter falls back to 50 and its setter does not save.
inline constexpr std::array<CommonDataKeyInfo, 39> kCommonDataKeys{{
    {"InstallVersion", CommonDataType::Text, "null", true},
    {"SessionToken", CommonDataType::Text, "null", true},
    {"IsNewUser", CommonDataType::Bool, "true", true},
    {"LastServerTimestampMS", CommonDataType::Int64, "0", true},
    {"OfflineTimestamp", CommonDataType::Int64, "0", true},
    {"OfflinePaidUntil", CommonDataType::Int64, "0", true},
    {"GuideStep", CommonDataType::Int32, "0", true},
    {"GameLv", CommonDataType::Int32, "1", true},
    {"GameUnlockLv", CommonDataType::Int32, "1", true},
    {"PlayerLv", CommonDataType::Int32, "1", true},
    {"PlayerExp", CommonDataType::Int64, "0", true},
    {"BuildingId", CommonDataType::Int32, "1", true},
    {"QuizCount", CommonDataType::Int32, "0", true},
    {"GridsCount", CommonDataType::Int32, "0", true},
    {"Coins", CommonDataType::BigNumber, "\"0\"", true},
    {"Gems", CommonDataType::Int32, "0", true},
    {"FreeCoinsCount", CommonDataType::Int32, "0", true},
    {"FreeCoinsTimestamp", CommonDataType::Int64, "0", true},
    {"FreeGemsCount", CommonDataType::Int32, "0", true},
    {"FreeGemsTimestamp", CommonDataType::Int64, "0", true},
    {"AutoMergeTimestamp", CommonDataType::Int64, "0", true},
    {"AutoTapTimestamp", CommonDataType::Int64, "0", true},
    {"TapRevenueTimestamp", CommonDataType::Int64, "0", true},
    {"IdleRevenueTimestamp", CommonDataType::Int64, "0", true},
    {"Chapter", CommonDataType::Int32, "1", true},
    {"MusicOn", CommonDataType::Bool, "true", false},
    {"SoundOn", CommonDataType::Bool, "true", false},
    {"VibrationOn", CommonDataType::Bool, "true", false},
    {"NumberStyle", CommonDataType::Int32, "0", false},
    {"ReducedMotion", CommonDataType::Bool, "false", false},
    {"ConfirmGemSpending", CommonDataType::Bool, "true", false},
    {"GemConfirmThreshold", CommonDataType::Int32, "50", false},
    {"WatchVideoCount", CommonDataType::Int32, "0", false},
    {"WatchInterCount", CommonDataType::Int32, "0", false},
    {"GAID", CommonDataType::Text, "\"\"", true},
    {"UserId", CommonDataType::Text, "null", true},
    {"UserRId", CommonDataType::Text, "null", true},
    {"NetworkCountry", CommonDataType::Text, "\"\"", false},
    {"MergePitDatas", CommonDataType::Text, "\"\"", true},
}};

// The key of that name, or none.
inline std::optional<CommonDataKeyInfo> FindCommonDataKey(std::string_view name) {
    // A linear scan is enough for a table this small, and it puts no demand on row order.
    for (const CommonDataKeyInfo& info : kCommonDataKeys) {
        // The match is exact and case-sensitive: "Coins" is found, "coins" is not.
        if (info.name == name) {
            return info;
        }
    }
    // An unknown name is an ordinary result, not an error, so callers must test the optional
    // before using it.
    return std::nullopt;
}

}  // namespace bz
