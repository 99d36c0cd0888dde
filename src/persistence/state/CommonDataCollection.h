// The common player data: one static accessor per CommonDataKey, over one JSON collection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "numbers/BigNumber.h"
#include "persistence/collections/BaseJsonCollection.h"
#include "persistence/state/CommonDataKey.h"

namespace bz {

using CommonDataStore = BaseJsonCollection<Storage::PLAYER_PREFS>;

// Holds no state of its own: getters read the collection, setters write it and, for the keys
// that need it, save it at once. The other setters reach the store with the next save.
class CommonDataCollection final {
public:
    CommonDataCollection() = delete;

    // The process-wide collection, created and loaded on first use.
    static CommonDataStore& Collection();

    static std::optional<std::string> InstallVersion();
    static void SetInstallVersion(const std::optional<std::string>& value);
    static std::optional<std::string> SessionToken();
    static void SetSessionToken(const std::optional<std::string>& value);
    static bool IsNewUser();
    static void SetIsNewUser(bool value);
    static int64_t LastServerTimestampMS();
    static void SetLastServerTimestampMS(int64_t value);
    static int64_t OfflineTimestamp();
    static void SetOfflineTimestamp(int64_t value);
    // The latest UTC second offline earnings were paid up to: an absence before it is paid.
    static int64_t OfflinePaidUntil();
    static void SetOfflinePaidUntil(int64_t value);
    static int32_t GuideStep();
    static void SetGuideStep(int32_t value);
    static int32_t GameLv();
    static void SetGameLv(int32_t value);
    static int32_t GameUnlockLv();
    static void SetGameUnlockLv(int32_t value);
    static int32_t PlayerLv();
    static void SetPlayerLv(int32_t value);
    static int64_t PlayerExp();
    static void SetPlayerExp(int64_t value);
    static int32_t BuildingId();
    static void SetBuildingId(int32_t value);
    static int32_t QuizCount();
    static void SetQuizCount(int32_t value);
    static int32_t GridsCount();
    static void SetGridsCount(int32_t value);
    // Mantissa characters of the stored coin text: exact for every gain a player can see.
    static constexpr int kStoredCoinCharacters = 40;
    static BigNumber Coins();
    static void SetCoins(const BigNumber& value);
    static int32_t Gems();
    static void SetGems(int32_t value);
    static int32_t FreeCoinsCount();
    static void SetFreeCoinsCount(int32_t value);
    static int64_t FreeCoinsTimestamp();
    static void SetFreeCoinsTimestamp(int64_t value);
    static int32_t FreeGemsCount();
    static void SetFreeGemsCount(int32_t value);
    static int64_t FreeGemsTimestamp();
    static void SetFreeGemsTimestamp(int64_t value);
    static int64_t AutoMergeTimestamp();
    static void SetAutoMergeTimestamp(int64_t value);
    static int64_t AutoTapTimestamp();
    static void SetAutoTapTimestamp(int64_t value);
    static int64_t TapRevenueTimestamp();
    static void SetTapRevenueTimestamp(int64_t value);
    static int64_t IdleRevenueTimestamp();
    static void SetIdleRevenueTimestamp(int64_t value);
    static int32_t Chapter();
    static void SetChapter(int32_t value);
    static bool MusicOn();
    static void SetMusicOn(bool value);
    static bool SoundOn();
    static void SetSoundOn(bool value);
    static bool VibrationOn();
    static void SetVibrationOn(bool value);
    static int32_t NumberStyle();
    static void SetNumberStyle(int32_t value);
    static bool ReducedMotion();
    static void SetReducedMotion(bool value);
    static bool ConfirmGemSpending();
    static void SetConfirmGemSpending(bool value);
    static int32_t GemConfirmThreshold();
    static void SetGemConfirmThreshold(int32_t value);
    static int32_t WatchVideoCount();
    static void SetWatchVideoCount(int32_t value);
    static int32_t WatchInterCount();
    static void SetWatchInterCount(int32_t value);
    static std::string GAID();
    static void SetGAID(const std::string& value);
    static std::optional<std::string> UserId();
    static void SetUserId(const std::optional<std::string>& value);
    static std::optional<std::string> UserRId();
    static void SetUserRId(const std::optional<std::string>& value);
    static std::string NetworkCountry();
    static void SetNetworkCountry(const std::string& value);
    static std::string MergePitDatas();
    static void SetMergePitDatas(const std::string& value);

    // Device and app facts, read through here but never stored.
    static std::string AppPkg();
    static std::string AppId();
    static std::string AppVersion();
    static std::string IDFA();
    static std::string IDFV();
    static std::string AndroidID();
    static std::string Country();
    static std::string Platform();
    static std::string Language();
    static int32_t TimeZone();
    static std::string MCCMNC();
    static std::string Carrier();
    static std::string OsVersion();
    static std::string DeviceModel();
    static std::string DeviceName();
};

}  // namespace bz
