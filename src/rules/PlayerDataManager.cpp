/*
 * Turns balance settings and saved player state into income, prices, experience, boosts, free
 * rewards and offline pay. Amounts are worked out on request: AnimalDataManager supplies the base
 * income, and boosts and bought bonuses scale it. Boosts, free coins and the offline duration take
 * their time from TrustedNow(), while free gems use the device clock. CheckClock() must run before
 * a saved boost or free-coins start is compared with the current time, because it may move that
 * start. Writes that belong together share a StoreBatch, and the messages published here carry no
 * values, so listeners read the new state back.
 */
#include "rules/PlayerDataManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <spdlog/spdlog.h>

#include "numbers/Clock.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/LevelUpDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/AnimalDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

const BaseCSVAutoModel& Settings() {
    return AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
}

// Device clock in seconds. TrustedNow() falls back to it without a server time, and free gems use
// it directly.
int64_t Now() {
    return TimeUtils::GetCurrentUTCSeconds();
}

// Start-time key and duration of each boost; nullptr for an id that is no boost.
struct PropInfo {
    // Accessors instead of a copied timestamp: callers run CheckClock() after FindProp(), and
    // start() then reads the value that check may have moved.
    int64_t (*start)();
    void (*setStart)(int64_t);
    int64_t duration;
};

std::optional<PropInfo> FindProp(int32_t propItemId) {
    const BaseCSVAutoModel& base = Settings();
    switch (propItemId) {
        case AUTO_MERGE:
            return PropInfo{&CommonDataCollection::AutoMergeTimestamp,
                            &CommonDataCollection::SetAutoMergeTimestamp, base.automerger_dur};
        case AUTO_TAP:
            return PropInfo{&CommonDataCollection::AutoTapTimestamp,
                            &CommonDataCollection::SetAutoTapTimestamp, base.autoclicker_dur};
        case TAP_REVENUE:
            return PropInfo{&CommonDataCollection::TapRevenueTimestamp,
                            &CommonDataCollection::SetTapRevenueTimestamp, base.click_booster_dur};
        case IDLE_REVENUE:
            return PropInfo{&CommonDataCollection::IdleRevenueTimestamp,
                            &CommonDataCollection::SetIdleRevenueTimestamp, base.timewarp_dur};
        default:
            return std::nullopt;
    }
}

}  // namespace

// With a base of 10, a boost factor of 2 and a bonus of 1.5, a tap pays 10 * (2 * 1.5) = 30.
// Although const, this can write to the save: IsPropActive() runs CheckClock(), which may shift
// stored start times.
BigNumber PlayerDataManager::TapCoins() const {
    const double boost = IsPropActive(TAP_REVENUE) ? Settings().click_booster_mutiplier : 1.0;
    const double bonus = GetUpgradeMultiplier(TAP_COINS, GetBuffLevel(TAP_COINS));
    return AnimalDataManager::Instance().BaseCoinsPerTap() * (boost * bonus);
}

BigNumber PlayerDataManager::CriticalTapCoins() const {
    return TapCoins() *
           static_cast<double>(GetUpgradeMultiplier(CRITICAL_COINS, GetBuffLevel(CRITICAL_COINS)));
}

BigNumber PlayerDataManager::IdleCoins() const {
    const double boost = IsPropActive(IDLE_REVENUE) ? Settings().timewarp_mutiplier : 1.0;
    const double bonus = GetUpgradeMultiplier(IDLE_COINS, GetBuffLevel(IDLE_COINS));
    return AnimalDataManager::Instance().BaseCoinsPerSec() * (boost * bonus);
}

float PlayerDataManager::CriticalRatio() const {
    return GetUpgradeMultiplier(CRITICAL_RATIO, GetBuffLevel(CRITICAL_RATIO));
}

// A single draw decides the tap, so the returned flag and amount agree. A critical tap takes
// CriticalTapCoins(), which is TapCoins() times the CRITICAL_COINS factor, so an active tap boost
// raises it too.
std::pair<bool, BigNumber> PlayerDataManager::RandomTapCoins() const {
    const float u = RandomUtils::Range(0.0f, 1.0f);
    const bool critical = RandomUtils::TestRangeReverse(u, 0.0f, CriticalRatio());
    // Both kinds of tap pay the same amount.
    return {critical, critical ? CriticalTapCoins() : TapCoins()};
}

// Each bonus grows in a straight line from a base at level 0: base 1 and delta 0.5 give 2.5 at
// level 3. An unknown id yields 0, which would wipe out any product it enters.
float PlayerDataManager::GetUpgradeMultiplier(int32_t itemId, int32_t lv) const {
    const BaseCSVAutoModel& base = Settings();
    const float l = static_cast<float>(lv);
    switch (itemId) {
        case IDLE_COINS:
            return base.animal_coin_base + base.animal_coin_delta * l;
        case ANIMAL_DISCOUNT:
            return base.animal_discount_base + base.animal_discount_delta * l;
        case OFFLINE_EARNING:
            return base.offline_mutiplier * l + static_cast<float>(base.offline_base);
        case TAP_COINS:
            return base.click_booster_base + base.click_booster_delta * l;
        case CRITICAL_RATIO:
            return base.click_critical_ratio_base + base.click_critical_ratio_delta * l;
        case CRITICAL_COINS:
            return base.click_critical_mutiplier_base + base.click_critical_mutiplier_delta * l;
        default:
            return 0.0f;
    }
}

// Levels are stored under the id as decimal text, such as "1004" for TAP_COINS; a bonus never
// bought has no entry and counts as level 0.
int32_t PlayerDataManager::GetBuffLevel(int32_t itemId) const {
    return LevelUpDataCollection::Instance().GetIfContains(std::to_string(itemId), 0);
}

int32_t PlayerDataManager::GetUpgradeGemPrice(int32_t itemId) const {
    const auto& dict = AutoCsvReaderManager::Instance().LevelUpCSVAutoModelDic();
    auto row = dict.find(itemId);
    if (row == dict.end()) {
        throw std::out_of_range("level-up table has no item " + std::to_string(itemId));
    }
    const float lv = static_cast<float>(GetBuffLevel(itemId));
    const float price = row->second.price * (row->second.coefficient * lv + 1.0f);
    return static_cast<int32_t>(std::floor(price));
}

void PlayerDataManager::UpgradeBuffItem(int32_t itemId) {
    // Set alone writes the level before this one (the collection saves ahead of each change),
    // so the gems the screen took would be paid for nothing if the game died now.
    LevelUpDataCollection::Instance().Set(std::to_string(itemId), GetBuffLevel(itemId) + 1);
    LevelUpDataCollection::Instance().Save();
    MessageBus::Instance().Publish<Messages::BuffLvChange>();
}

// For callers that can do without the row; CreditPlayerExp() needs it and throws instead.
const PlayerLvCSVAutoModel* PlayerDataManager::FindPlayerLevel(int32_t level) const {
    return missingRows.Find(AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic(), "player level",
                            level);
}

// Stores first and announces second, so a listener that reads the level or experience back finds
// the new values.
void PlayerDataManager::AddPlayerExp(int64_t exp) {
    AnnouncePlayerExp(CreditPlayerExp(exp));
}

PlayerDataManager::ExpGain PlayerDataManager::CreditPlayerExp(int64_t exp) {
    const int32_t level = CommonDataCollection::PlayerLv();
    const auto* row = FindRow(AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic(), level);
    // Thrown before anything is written, so a missing row leaves level and experience untouched.
    if (!row) {
        throw std::out_of_range("player-level table has no level " + std::to_string(level));
    }
    const int64_t total = CommonDataCollection::PlayerExp() + exp;
    // Level and experience change together.
    StoreBatch batch;
    // The row's exp is what this level needs, and reaching it exactly is enough. With 100 needed
    // and 90 stored, adding 5 stores 95; adding 30 raises the level and keeps 20. Adding 250 still
    // raises one level and keeps 240, which is measured against the next level's row on a later
    // call.
    if (total < row->exp) {
        CommonDataCollection::SetPlayerExp(total);
        return {};
    }
    CommonDataCollection::SetPlayerLv(level + 1);
    CommonDataCollection::SetPlayerExp(total - row->exp);
    return {.levelUp = true};
}

// The level message goes out before the experience message, and the latter is sent even without a
// level-up. Call it once the gain from CreditPlayerExp() is stored.
void PlayerDataManager::AnnouncePlayerExp(ExpGain gain) {
    if (gain.levelUp) {
        MessageBus::Instance().Publish<Messages::PlayerLvChange>();
    }
    MessageBus::Instance().Publish<Messages::PlayerExpChange>();
}

void PlayerDataManager::NoteServerTime(int64_t utcMs) {
    // A server clock before this game existed is a broken answer, not a time to trust.
    constexpr int64_t kEarliestServerMs = 1'577'836'800'000;  // 2020-01-01
    // A refused time returns early and leaves any server time accepted before in place.
    if (utcMs < kEarliestServerMs) {
        spdlog::warn("server time {} ms is not plausible: the device clock stays in use", utcMs);
        return;
    }
    // The two readings are taken as a pair; TrustedNow() adds the monotonic time passed since this
    // moment to utcMs, so one must not be replaced without the other.
    serverTime = ServerTime{utcMs, GetClock().MonotonicSeconds()};
}

int64_t PlayerDataManager::TrustedNow() const {
    if (!serverTime) {
        return Now();
    }
    // Real time since the login only moves forward, whatever the device clock is set to, and
    // keeps running while the app is in the background.
    const double elapsedMs =
        std::max(0.0, GetClock().MonotonicSeconds() - serverTime->monotonic) * 1000.0;
    // Summed in milliseconds and cut to whole seconds at the end: 1,700,000,000,000 ms plus 12.5 s
    // gives 1,700,000,012.
    return (serverTime->utcMs + static_cast<int64_t>(elapsedMs)) / 1000;
}

void PlayerDataManager::CheckClock() const {
    const int64_t now = TrustedNow();
    // The latest time seen is kept in memory only, so the saved server timestamp is what a fresh
    // run can compare its first reading with.
    const int64_t latest =
        std::max(latestSeenUtc, CommonDataCollection::LastServerTimestampMS() / 1000);
    if (latest > 0 && now < latest) {
        const int64_t back = latest - now;
        spdlog::warn("device clock moved back {} s: boosts and free coins keep their time left",
                     back);
        // Moving a start back by the same amount as the clock keeps the elapsed time. If latest is
        // 1000 and now is 940, a start of 900 becomes 840, and 100 s have passed both before and
        // after.
        for (int32_t id : {AUTO_MERGE, AUTO_TAP, TAP_REVENUE, IDLE_REVENUE}) {
            const auto prop = FindProp(id);
            // Zero means never started; shifting it would turn it into a negative time. The ids in
            // this list all have a case in FindProp(), so prop is set here.
            if (prop->start() > 0) {
                prop->setStart(prop->start() - back);
            }
        }
        if (CommonDataCollection::FreeCoinsTimestamp() > 0) {
            CommonDataCollection::SetFreeCoinsTimestamp(CommonDataCollection::FreeCoinsTimestamp() -
                                                        back);
        }
    }
    latestSeenUtc = now;
    // A start still in the future (the clock went back before this run) restarts at now: the
    // time left is then at most the full duration.
    for (int32_t id : {AUTO_MERGE, AUTO_TAP, TAP_REVENUE, IDLE_REVENUE}) {
        const auto prop = FindProp(id);
        if (prop->start() > now) {
            spdlog::warn("boost {} started in the future ({} s ahead): restarted at now", id,
                         prop->start() - now);
            prop->setStart(now);
        }
    }
    if (CommonDataCollection::FreeCoinsTimestamp() > now) {
        CommonDataCollection::SetFreeCoinsTimestamp(now);
    }
}

// Not a plain reading: a timestamp of 0 means no wait is running, and this call starts one.
// Started at 1000 with an interval of 600, it returns 350 at 1250; once overdue the result is
// negative.
int64_t PlayerDataManager::FreeCoinsCountDown() {
    CheckClock();
    const int64_t now = TrustedNow();
    if (CommonDataCollection::FreeCoinsTimestamp() == 0) {
        CommonDataCollection::SetFreeCoinsTimestamp(now);
    }
    return CommonDataCollection::FreeCoinsTimestamp() + Settings().free_coin_topup_int - now;
}

void PlayerDataManager::UpdateFreeCoins() {
    if (FreeCoinsCountDown() <= 0) {
        // Back to 0 so that the next countdown call starts a new wait. One call adds a single unit
        // however long the wait is overdue, and the count stops at free_coin_cache_count.
        CommonDataCollection::SetFreeCoinsTimestamp(0);
        CommonDataCollection::SetFreeCoinsCount(
            std::min(CommonDataCollection::FreeCoinsCount() + 1, Settings().free_coin_cache_count));
    }
}

BigNumber PlayerDataManager::FreeCoinsAmount() const {
    return AnimalDataManager::Instance().BaseCoinsPerSec() *
           static_cast<double>(CommonDataCollection::FreeCoinsCount()) *
           static_cast<double>(Settings().free_coin_mutiplier);
}

bool PlayerDataManager::ClaimFreeCoins() {
    const int32_t count = CommonDataCollection::FreeCoinsCount();
    if (count <= 0) {
        return false;
    }
    const BigNumber coins = FreeCoinsAmount();
    if (!coins.IsPositive()) {
        // Without residents there is no income: the stock waits for one.
        return false;
    }
    // Credit and emptied stock belong in one write; a save holding only the credit would let the
    // same units be claimed again.
    StoreBatch batch;
    CurrencyDataManager::Instance().CoinsChange(coins, false);
    CommonDataCollection::SetFreeCoinsCount(0);
    return true;
}

bool PlayerDataManager::IsFreeGemsAvailable() const {
    if (CommonDataCollection::FreeGemsCount() < Settings().free_gems_daily_count) {
        return true;
    }
    // The count belongs to the day of the timestamp, so a used-up count from another day no longer
    // blocks a claim.
    return !TimeUtils::IsToday(CommonDataCollection::FreeGemsTimestamp());
}

bool PlayerDataManager::ClaimFreeGems() {
    if (!IsFreeGemsAvailable()) {
        return false;
    }
    StoreBatch batch;
    CurrencyDataManager::Instance().GemsChange(Settings().ad_gem_num, false);
    CommonDataCollection::SetFreeGemsTimestamp(Now());
    CommonDataCollection::SetFreeGemsCount(CommonDataCollection::FreeGemsCount() + 1);
    return true;
}

// Starts a new day's count. The timestamp is set along with the zero, so later calls on the same
// day leave the count alone.
void PlayerDataManager::UpdateFreeGems() {
    if (!TimeUtils::IsToday(CommonDataCollection::FreeGemsTimestamp())) {
        CommonDataCollection::SetFreeGemsTimestamp(Now());
        CommonDataCollection::SetFreeGemsCount(0);
    }
}

int64_t PlayerDataManager::GetPropActiveDuration(int32_t propItemId) const {
    const auto prop = FindProp(propItemId);
    if (!prop) {
        return 0;
    }
    CheckClock();
    return TrustedNow() - prop->start();
}

bool PlayerDataManager::IsPropActive(int32_t propItemId) const {
    const auto prop = FindProp(propItemId);
    if (!prop) {
        return false;
    }
    CheckClock();
    // The last second is included: a boost of 300 s is still active when exactly 300 s have
    // passed. One never started has a start of 0 and so counts as having run since 1970.
    return prop->duration >= TrustedNow() - prop->start();
}

int64_t PlayerDataManager::GetPropActiveCountdown(int32_t propItemId) const {
    const auto prop = FindProp(propItemId);
    if (!prop) {
        return 0;
    }
    CheckClock();
    // A 300 s boost started 120 s ago gives 180. The result is capped at the full duration but not
    // at zero: it turns negative after the end, so callers must treat that as over.
    return std::min<int64_t>(prop->duration, prop->duration - (TrustedNow() - prop->start()));
}

bool PlayerDataManager::ActivateProp(int32_t propItemId) {
    const auto prop = FindProp(propItemId);
    if (!prop) {
        return false;
    }
    // A new activation restarts the full duration.
    CheckClock();
    // The clock check has to come first. Run afterwards, it would move this new start back by the
    // whole clock jump and shorten the boost.
    prop->setStart(TrustedNow());
    return true;
}

// Time counts only while the ad service is idle; a busy service pauses the sum without clearing
// it. The sum is reset before the advert is requested, so a full interval passes before the next
// request.
void PlayerDataManager::UpdateStaticInterDelta(float delta) {
    if (!AdsService().IsIdle()) {
        return;
    }
    staticInterDelta += delta;
    if (staticInterDelta >= Settings().static_inter_int) {
        staticInterDelta = 0.0f;
        AnalyticsService().DesignEvent("Global", "Static");
        AdsService().ShowInterstitial("Inter_GlobalStatic");
    }
}

int64_t PlayerDataManager::GetOfflineDuration() const {
    const int64_t offline = CommonDataCollection::OfflineTimestamp();
    const BaseCSVAutoModel& base = Settings();
    // A timestamp this small means no absence was ever recorded.
    if (offline < base.offline_time_int) {
        return 0;
    }
    // Time already paid is never paid again, wherever the device clock was set meanwhile.
    const int64_t from = std::max(offline, CommonDataCollection::OfflinePaidUntil());
    // An absence since 1,700,000,000 that was paid until 1,700,000,600 counts 1,400 s at
    // 1,700,002,000, subject to the limit. A current time before the paid mark gives 0, not a
    // negative duration.
    return std::clamp<int64_t>(TrustedNow() - from, 0, base.offline_time_limit);
}

void PlayerDataManager::MarkOfflinePaid() {
    const int64_t now = TrustedNow();
    // The paid mark only moves forward, while the offline timestamp follows the current time even
    // if that is earlier. GetOfflineDuration() starts from the later of the two.
    CommonDataCollection::SetOfflinePaidUntil(std::max(now, CommonDataCollection::OfflinePaidUntil()));
    CommonDataCollection::SetOfflineTimestamp(now);
}

// Needs a server timestamp less than a day old by the device clock, an unlock level strictly above
// the minimum, and an absence of at least offline_time_int.
bool PlayerDataManager::IsOfflineRewardActive() const {
    const int64_t nowMs = GetClock().UtcMilliseconds();
    if (nowMs - CommonDataCollection::LastServerTimestampMS() >= TimeUtils::Day_Milliseconds) {
        return false;
    }
    const BaseCSVAutoModel& base = Settings();
    if (CommonDataCollection::GameUnlockLv() <= base.offline_min_unlock_lv) {
        return false;
    }
    return GetOfflineDuration() >= base.offline_time_int;
}

// Read the amount before calling MarkOfflinePaid(): that call restarts the duration, and the
// product drops to zero with it.
BigNumber PlayerDataManager::GetOfflineCoins() const {
    const BaseCSVAutoModel& base = Settings();
    return AnimalDataManager::Instance().BaseUnlockCoinsPerSec() *
           static_cast<double>(base.offline_mutiplier) * static_cast<double>(GetOfflineDuration()) *
           static_cast<double>(
               GetUpgradeMultiplier(OFFLINE_EARNING, GetBuffLevel(OFFLINE_EARNING)));
}

// Until the planet window is open and a user id is known, this returns without deciding, so it can
// be called repeatedly. Once it decides, the state ends at 1 either way, and the offline window
// opens at most once per run.
bool PlayerDataManager::AttemptOpenOfflineView() {
    if (!WindowService().IsWindowOpen(RuleWindows::PlanetUIView) ||
        SessionService().UserId().empty() || shouldOpenOfflineView == 1) {
        return false;
    }
    shouldOpenOfflineView = IsOfflineRewardActive() ? 2 : 1;
    if (shouldOpenOfflineView == 1) {
        return false;
    }
    // ShouldOpenOfflineView() reads 2 while this call runs; the state becomes 1 right after it.
    WindowService().OpenWindow(RuleWindows::OfflineView, RuleWindows::LayerOverlayUpper);
    shouldOpenOfflineView = 1;
    return true;
}

}  // namespace bz
