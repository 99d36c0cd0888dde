// The economy around the two currencies: income, experience, bonuses, boosts, free
// rewards, offline earnings and the idle-time interstitial.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "numbers/BigNumber.h"
#include "numbers/Singleton.h"
#include "persistence/state/Records.h"
#include "rules/TableLookup.h"
#include "tables/PlayerLvCSVAutoModel.h"

namespace bz {

// The four timed boosts, switched on by rewarded videos.
enum PropItem : int32_t {
    AUTO_MERGE = 101,
    AUTO_TAP = 102,
    TAP_REVENUE = 103,
    IDLE_REVENUE = 104,
};

// The six bonuses bought with gems.
enum LevelUpItem : int32_t {
    IDLE_COINS = 1001,
    ANIMAL_DISCOUNT = 1002,
    OFFLINE_EARNING = 1003,
    TAP_COINS = 1004,
    CRITICAL_RATIO = 1005,
    CRITICAL_COINS = 1006,
};

class PlayerDataManager final : public Singleton<PlayerDataManager> {
public:
    // Revenue, with the bonuses bought for gems: TAP_COINS and IDLE_COINS multiply the tap and
    // per-second income, CRITICAL_COINS is the factor of a critical tap.
    BigNumber TapCoins() const;
    BigNumber CriticalTapCoins() const;
    BigNumber IdleCoins() const;
    float CriticalRatio() const;
    std::pair<bool, BigNumber> RandomTapCoins() const;

    // Bonuses.
    float GetUpgradeMultiplier(int32_t itemId, int32_t lv) const;
    int32_t GetUpgradeGemPrice(int32_t itemId) const;
    int32_t GetBuffLevel(int32_t itemId) const;
    // Raises a bonus by one level; the screen has taken the gems beforehand.
    void UpgradeBuffItem(int32_t itemId);

    // Experience: at most one level per call.
    void AddPlayerExp(int64_t exp);
    // The two halves of AddPlayerExp: a merge stores its experience in the same write as its
    // board, and tells the screens only when its animation ends.
    struct ExpGain {
        bool levelUp = false;
    };
    ExpGain CreditPlayerExp(int64_t exp);
    void AnnouncePlayerExp(ExpGain gain);
    // The player level's table row, or null (logged once) when the table has none.
    const PlayerLvCSVAutoModel* FindPlayerLevel(int32_t level) const;

    // Free coins.
    int64_t FreeCoinsCountDown();
    void UpdateFreeCoins();
    // What a claim would pay now: income per second x waiting units x the factor.
    BigNumber FreeCoinsAmount() const;
    // False, keeping the stock, when nothing waits or the claim would pay nothing (no income).
    bool ClaimFreeCoins();

    // Free gems.
    bool ClaimFreeGems();
    bool IsFreeGemsAvailable() const;
    void UpdateFreeGems();

    // Boosts.
    bool IsPropActive(int32_t propItemId) const;
    int64_t GetPropActiveDuration(int32_t propItemId) const;
    int64_t GetPropActiveCountdown(int32_t propItemId) const;
    bool ActivateProp(int32_t propItemId);

    // Checks the device clock against the latest time seen (and the login's server time): a
    // clock moved back is logged and counts as no time passed, so the boosts' and the
    // free-coins' start times move back with it. Called before every reading of them.
    void CheckClock() const;

    // The login's server time, kept with the real time it arrived at.
    void NoteServerTime(int64_t utcMs);
    // UTC seconds for the boosts, free coins and offline earnings: the server time of this run's
    // login plus the real time since, or the device clock when no login gave one.
    int64_t TrustedNow() const;

    // The box reward handed from the board to the quiz (the record type has the name
    // the property would have, hence Get/Set).
    const std::optional<bz::MergeBoxRewardData>& GetMergeBoxRewardData() const {
        return mergeBoxRewardData;
    }
    void SetMergeBoxRewardData(std::optional<bz::MergeBoxRewardData> data) {
        mergeBoxRewardData = std::move(data);
    }

    // Idle-time interstitial.
    void ResetStaticInterDelta() { staticInterDelta = 0.0f; }
    void UpdateStaticInterDelta(float delta);
    float StaticInterDelta() const { return staticInterDelta; }

    // Offline earnings.
    bool AttemptOpenOfflineView();
    bool IsOfflineRewardActive() const;
    int64_t GetOfflineDuration() const;
    // Records that the absence up to now has been paid.
    void MarkOfflinePaid();
    BigNumber GetOfflineCoins() const;
    int ShouldOpenOfflineView() const { return shouldOpenOfflineView; }

private:
    friend class Singleton<PlayerDataManager>;
    PlayerDataManager() = default;

    mutable MissingRows missingRows;

    std::optional<bz::MergeBoxRewardData> mergeBoxRewardData;
    float staticInterDelta = 0.0f;
    // Latest UTC second seen by CheckClock; 0 before the first reading.
    mutable int64_t latestSeenUtc = 0;
    struct ServerTime {
        int64_t utcMs;
        double monotonic;
    };
    std::optional<ServerTime> serverTime;
    // 0: not decided in this run, 1: decided, 2: due.
    int shouldOpenOfflineView = 0;
};

}  // namespace bz
