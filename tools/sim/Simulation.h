// The economy played headlessly with the real rules, tables and a fake clock: when each animal
// level is reached, and where the coins came from. The balloonzoo-sim tool and its tests.
#pragma once

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "numbers/Clock.h"
#include "numbers/ProcessState.h"
#include "numbers/RandomUtils.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "persistence/store/PrefsStore.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "tables/AutoCsvReaderManager.h"
#include "tables/CSVLoader.h"
#include "SvgPlot.h"

namespace bz::sim {

// The player's habits and the length of the run. The simulation keeps its own copy, so later
// changes to the caller's object have no effect on it.
struct Options {
    // Hours of play; the time away between sessions is not counted.
    double hours = 8.0;
    uint32_t seed = 1;
    // May be fractional: the remainder is carried from one second to the next.
    double tapsPerSecond = 3.0;
    // Play time that passes on each balloon level, during which the island earns nothing.
    double balloonSeconds = 60.0;
    double sessionMinutes = 15.0;
    // Added to the clock after each session, but not to the play time.
    double offlineMinutes = 120.0;
    // Taps pause for this long after a video starts; the idle income goes on.
    double videoSeconds = 30.0;
    double videosPerHour = 12.0;
    bool videos = true;
    // Allows animals to be bought with the gems that SpendGems has left over.
    bool gemAnimals = false;
    // Right answers double the coins of a box, or raise its animal by one level before the cap.
    bool quizRight = true;
    // The game pays offline earnings only to a player the server knows.
    bool loggedIn = false;
    bool csv = false;
    // When empty, the table loader keeps the root folder it already has.
    std::string assets;
    std::string plot;  // SVG file to draw the run into
};

// The screens and outside services as a compliant player meets them: videos always play to
// the end (when the player watches videos at all), no interstitial is ever ready.
class SimServices final : public IWindowService,
                          public ISoundService,
                          public IAdsService,
                          public IAnalyticsService,
                          public IToastService,
                          public ISessionService {
public:
    // The rate becomes a minimum gap: 12 videos an hour are 3600 / 12 = 300 seconds apart. The
    // lower bound avoids a division by zero, so a rate of 0 gives a gap of 3,600,000 seconds.
    SimServices(bool videos, double videoSeconds, double videosPerHour, bool loggedIn)
        : loggedIn_(loggedIn),
          videos_(videos),
          videoSeconds_(videoSeconds),
          videoGap_(3600.0 / std::max(videosPerHour, 0.001)) {}

    // The player is up for a video: watches them, none is playing, and the last one was
    // long enough ago.
    bool CanWatch() const { return videos_ && videoBusy <= 0.0 && sinceVideo >= videoGap_; }
    // Called once per second of island play. Second() returns before it on a balloon level, so
    // both timers stand still there, as they do while the player is away. videoBusy may fall below
    // zero, since it is only compared with it.
    void Tick() {
        videoBusy -= 1.0;
        sinceVideo += 1.0;
    }

    bool IsWindowOpen(std::string_view id) const override {
        return id == RuleWindows::PlanetUIView && onIsland;
    }
    // Nothing is shown; the request becomes a flag that the simulation acts on. balloonPending
    // suspends the island until the balloon level is passed, and offlineOffered tells StartSession
    // that there are earnings to claim.
    void OpenWindow(std::string_view id, int) override {
        if (id == RuleWindows::CraftingView) {
            balloonPending = true;
        } else if (id == RuleWindows::OfflineView) {
            offlineOffered = true;
        }
    }
    void CloseWindow(std::string_view) override {}
    // Both callbacks run at once, the interval one first, so rules that wait for a screen change
    // finish within the same call.
    void DisplayTransition(std::function<void()> onComplete,
                           std::function<void()> onInterval) override {
        if (onInterval) {
            onInterval();
        }
        if (onComplete) {
            onComplete();
        }
    }
    void PlayEffect(Effects) override {}
    // Calls back before it returns, which is why the simulation's lambdas may capture locals by
    // reference. The timers are set before onComplete, so a callback that asks for another video
    // finds CanWatch() false while this one has time to run.
    void PlayAds(std::string_view, std::function<void(bool)> onComplete,
                 std::function<void()> onFailure) override {
        if (CanWatch()) {
            ++videosWatched;
            videoBusy = videoSeconds_;
            sinceVideo = 0.0;
            onComplete(true);
        } else {
            onFailure();
        }
    }
    bool IsIdle() const override { return true; }
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial(std::string_view) override {}
    void DesignEvent(std::string_view, std::string_view) override {}
    void ShowToast(std::string_view) override {}
    // An empty id stands for a player who is not logged in.
    std::string UserId() const override { return loggedIn_ ? "sim" : ""; }

    bool onIsland = true;
    bool balloonPending = false;
    bool offlineOffered = false;
    int64_t videosWatched = 0;
    // Seconds of the video being watched that are still to run.
    double videoBusy = 0.0;
    // Starts far above the usual gaps, so the first video need not wait.
    double sinceVideo = 1e9;

private:
    bool loggedIn_;
    bool videos_;
    double videoSeconds_;
    double videoGap_;
};

// A snapshot taken when a balloon level is passed. The amounts are stored as text, in the form
// they had at that moment.
struct Row {
    int32_t level;
    double playSeconds;
    int32_t playerLv;
    std::string coins;
    std::string perTap;
    std::string perSec;
    int32_t gems;
};

// Counters for the summary line. merges is counted from the message bus, the others where the
// simulation acts.
struct Totals {
    int64_t taps = 0;
    // Includes the animals bought through videos and gems.
    int64_t purchases = 0;
    int64_t merges = 0;
    // Counts opened boxes, including those that yield no reward.
    int64_t boxes = 0;
    int64_t buildingUpgrades = 0;
    int64_t bonusUpgrades = 0;
    int64_t sessions = 0;
    int64_t offlineClaims = 0;
    int64_t recycled = 0;
    int64_t videoAnimals = 0;
    int64_t boxAnimals = 0;
};

// Drops fractions of a second and lets the hours grow past 24: 3725.9 becomes 1:02:05.
inline std::string Clock(double seconds) {
    const auto s = static_cast<int64_t>(seconds);
    return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

// Plays in steps of one second and makes the player's choices, while the rules run in their
// process-wide managers. Constructor and destructor both reset that state, so only one simulation
// may exist at a time. It hands out pointers to its own clock and services, so the object must
// stay where it was built.
class Simulation final {
public:
    explicit Simulation(const Options& options)
        : opt(options),
          services(options.videos, options.videoSeconds, options.videosPerHour,
                   options.loggedIn) {
        // Clears what an earlier run left behind. It has to come first, as it would also undo the
        // clock and services installed below.
        ResetProcessState();
        // The clock and the services are members; the reset in the destructor runs before they are
        // destroyed, so no pointer to them is left dangling.
        SetClock(&clock);
        if (!opt.assets.empty()) {
            CSVLoader::SetAssetsRoot(opt.assets);
        }
        // A new store for each simulation keeps one run's progress out of the next.
        PersistenceManager::Instance().Configure(std::make_unique<MemoryPrefsStore>(),
                                                 std::filesystem::temp_directory_path(),
                                                 "balloonzoo-simulator-store-key32");
        // Seeded after the reset, so the random sequence starts from the chosen seed.
        SharedRandom().Seed(opt.seed);
        SetWindowService(&services);
        SetSoundService(&services);
        SetAdsService(&services);
        SetAnalyticsService(&services);
        SetToastService(&services);
        SetSessionService(&services);
        auto& bus = MessageBus::Instance();
        // The merge itself stores its experience (with its board), as in the game.
        mergeSub = bus.Subscribe<Messages::AnimalMerge>(
            [this](const Messages::AnimalMerge&) { ++totals.merges; });
        // The message arrives when the level has already risen: on reaching level 5, the reward of
        // row 4 is paid. Without a row there are no gems, but pits are still unlocked.
        levelSub = bus.Subscribe<Messages::PlayerLvChange>([] {
            // The level-up window pays the reward of the level just left.
            const int32_t left = CommonDataCollection::PlayerLv() - 1;
            const auto& levels = AutoCsvReaderManager::Instance().PlayerLvCSVAutoModelDic();
            if (auto row = levels.find(left); row != levels.end()) {
                CurrencyDataManager::Instance().GemsChange(row->second.rewardnum, false);
            }
            AnimalDataManager::Instance().UnlockPitForLevel();
        });
    }

    // Services, bus, managers and the clock all go back to their stand-ins.
    ~Simulation() { ResetProcessState(); }

    // Call it once: playSeconds is not set back, so a second call would play nothing. With the
    // defaults, 8 hours in sessions of 15 minutes make 32 sessions, each followed by 120 minutes
    // away.
    void Run() {
        FirstRun();
        const double limit = opt.hours * 3600.0;
        // At least one second, because a session of zero length would never advance playSeconds
        // and the loop would not end.
        const double session = std::max(1.0, opt.sessionMinutes * 60.0);
        while (playSeconds < limit) {
            StartSession();
            // The last session is cut short at the limit.
            const double end = std::min(limit, playSeconds + session);
            while (playSeconds < end) {
                Second();
            }
            EndSession();
        }
    }

    // The summary follows the rows in both formats, so a program that reads the CSV must expect
    // text lines after the last row.
    void Print() const {
        if (opt.csv) {
            std::printf(
                "animal_level,play_time,play_seconds,player_level,coins,coins_per_tap,"
                "coins_per_sec,gems\n");
            for (const Row& r : rows) {
                std::printf("%d,%s,%.0f,%d,%s,%s,%s,%d\n", r.level, Clock(r.playSeconds).c_str(),
                            r.playSeconds, r.playerLv, r.coins.c_str(), r.perTap.c_str(),
                            r.perSec.c_str(), r.gems);
            }
        } else {
            std::printf("%-6s %-9s %-6s %-8s %-8s %-8s %-6s\n", "animal", "play", "player", "coins",
                        "per tap", "per sec", "gems");
            for (const Row& r : rows) {
                std::printf("%-6d %-9s %-6d %-8s %-8s %-8s %-6d\n", r.level,
                            Clock(r.playSeconds).c_str(), r.playerLv, r.coins.c_str(),
                            r.perTap.c_str(), r.perSec.c_str(), r.gems);
            }
        }
        // The casts match %lld on platforms where int64_t is long and not long long.
        std::printf(
            "summary: %s played in %lld sessions, animal level %d, player level %d, coins %s, "
            "gems %d, taps %lld, bought %lld, merges %lld, boxes %lld, building level %d, "
            "bonus upgrades %lld, offline claims %lld, videos %lld (%lld for animals), animal "
            "boxes "
            "%lld, recycled %lld\n",
            Clock(playSeconds).c_str(), static_cast<long long>(totals.sessions),
            CommonDataCollection::GameUnlockLv(), CommonDataCollection::PlayerLv(),
            CommonDataCollection::Coins().ToString().c_str(), CommonDataCollection::Gems(),
            static_cast<long long>(totals.taps), static_cast<long long>(totals.purchases),
            static_cast<long long>(totals.merges), static_cast<long long>(totals.boxes),
            BuildingDataManager::Instance().GetBuildingData(1).Level,
            static_cast<long long>(totals.bonusUpgrades),
            static_cast<long long>(totals.offlineClaims),
            static_cast<long long>(services.videosWatched),
            static_cast<long long>(totals.videoAnimals), static_cast<long long>(totals.boxAnimals),
            static_cast<long long>(totals.recycled));
        double all = 0.0;
        for (double e : earned) {
            all += e;
        }
        // Nothing earned means no shares, which also avoids a division by zero. Each share is
        // rounded by itself, so they may not add up to exactly 100.
        if (all > 0.0) {
            const auto share = [&](Source s) { return 100.0 * earned[static_cast<int>(s)] / all; };
            std::printf(
                "coins earned: taps %.0f%%, idle %.0f%%, free coins %.0f%%, offline %.0f%%, "
                "boxes %.0f%%, unlock rewards %.0f%%\n",
                share(Source::Taps), share(Source::Idle), share(Source::FreeCoins),
                share(Source::Offline), share(Source::Boxes), share(Source::Rewards));
        }
    }

    const Totals& GetTotals() const { return totals; }
    double PlaySeconds() const { return playSeconds; }
    // Coins paid by the offline window, in all.
    double OfflineCoins() const { return earned[static_cast<int>(Source::Offline)]; }

    // Draws the run against the target curve; false when the file cannot be written.
    bool WritePlot(const std::string& path) {
        // The title is written into the stored plot data, which is why this method is not const.
        // With videos switched off it shows a rate of 0, whatever the option says.
        plot.title = fmt::format(
            "balloonzoo-sim: {:g} h, seed {}, {:g} taps/s, {:g} s per balloon level, {:g}-minute "
            "sessions, {:g} min away, {:g} videos/h",
            opt.hours, opt.seed, opt.tapsPerSecond, opt.balloonSeconds, opt.sessionMinutes,
            opt.offlineMinutes, opt.videos ? opt.videosPerHour : 0.0);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << PlotSvg(plot);
        return static_cast<bool>(out);
    }

private:
    // The values index earned, and Count gives its size, so a new source goes before Count. It
    // also needs its own entry in the share line of Print().
    enum class Source { Taps, Idle, FreeCoins, Offline, Boxes, Rewards, Count };

    // Used for statistics and for comparing prices; the amounts paid to the player stay big
    // numbers.
    static double ToDouble(const BigNumber& n) { return n.ToDecimal().ToDouble(); }

    // Pays the coins and books them under their source. Coins that a rule pays out itself must not
    // pass through here, or they would be paid twice; Second() measures those by the change in the
    // balance.
    void Earn(Source source, const BigNumber& coins) {
        CurrencyDataManager::Instance().CoinsChange(coins, false);
        earned[static_cast<int>(source)] += ToDouble(coins);
    }

    const BaseCSVAutoModel& Settings() const {
        return AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
    }

    // What the first loading writes for a new player, then the first balloon level.
    void FirstRun() {
        CommonDataCollection::SetIsNewUser(false);
        // Level 0 means no animal yet; BuyAnimals does nothing until the first balloon level
        // raises it.
        CommonDataCollection::SetGameUnlockLv(0);
        CommonDataCollection::SetGridsCount(Settings().grid_init_num);
        CommonDataCollection::SetFreeCoinsCount(20);
        CommonDataCollection::SetGuideStep(16);
        AnimalDataManager::Instance().PitData();
        // The first balloon level follows no merge, so the flag and its countdown are set by hand
        // here. Later ones are started in MergeAll.
        services.balloonPending = true;
        balloonLeft = opt.balloonSeconds;
    }

    void StartSession() {
        ++totals.sessions;
        PlayerDataManager::Instance().UpdateFreeGems();
        // The login answer carries the server's clock.
        CommonDataCollection::SetLastServerTimestampMS(clock.UtcMilliseconds());
        // Cleared before asking, so that an offer from an earlier session is not taken for a new
        // one.
        services.offlineOffered = false;
        if (PlayerDataManager::Instance().AttemptOpenOfflineView() && services.offlineOffered) {
            BigNumber coins = PlayerDataManager::Instance().GetOfflineCoins();
            // A video triples the offline earnings.
            if (services.CanWatch()) {
                // The callback has already run when PlayAds returns, so Earn below books the
                // tripled amount.
                services.PlayAds(
                    "Video_Offline", [&](bool) { coins = coins * 3.0; }, [] {});
            }
            Earn(Source::Offline, coins);
            // The absence has been paid, so the offline time starts again from now.
            CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
            ++totals.offlineClaims;
        }
    }

    // The timestamp is stored before the clock moves, so that the whole absence, 7200 seconds by
    // default, lies after it. The player manager is destroyed here, so references to it must not
    // be kept across sessions.
    void EndSession() {
        CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
        clock.Advance(opt.offlineMinutes * 60.0);
        // A new run of the app: the offline window may be offered again.
        PlayerDataManager::DestroyInstance();
    }

    // One second of play. On a balloon level only the clock, the play time and the countdown move.
    // Otherwise income comes first, then videos and boxes, and last the spending, which can use
    // what this second brought in.
    void Second() {
        clock.Advance(1.0);
        playSeconds += 1.0;
        if (services.balloonPending) {
            balloonLeft -= 1.0;
            if (balloonLeft <= 0.0) {
                PassBalloonLevel();
            }
            return;
        }
        auto& player = PlayerDataManager::Instance();
        // Read before Tick() lowers the timer, so a video of 30 seconds blocks the taps for 30
        // seconds and not 29.
        const bool watching = services.videoBusy > 0.0;
        services.Tick();
        // Taps on the island, unless a video covers the screen.
        tapCarry += watching ? 0.0 : opt.tapsPerSecond;
        // Pays whole taps and keeps the fraction: at 2.5 taps per second, one second gives 2 taps
        // and the next 3.
        while (tapCarry >= 1.0) {
            tapCarry -= 1.0;
            Earn(Source::Taps, player.RandomTapCoins().second);
            ++totals.taps;
        }
        // The island's per-second income and the menu's auto-tap.
        const BigNumber idle = player.IdleCoins();
        if (idle.IsPositive()) {
            Earn(Source::Idle, idle);
        }
        // Booked with the taps, but not counted in totals.taps, and paid during a video as well.
        if (player.IsPropActive(AUTO_TAP)) {
            Earn(Source::Taps, player.TapCoins());
        }
        player.UpdateFreeCoins();
        if (CommonDataCollection::FreeCoinsCount() > 0) {
            // The rule credits the coins itself, so the amount is taken from the balance before
            // and after.
            const double before = ToDouble(CommonDataCollection::Coins());
            player.ClaimFreeCoins();
            earned[static_cast<int>(Source::FreeCoins)] +=
                ToDouble(CommonDataCollection::Coins()) - before;
        }
        // Starting a video makes CanWatch() false, so the order of the calls sets the priority:
        // free gems, then the props in the order listed, then animals.
        if (services.CanWatch() && player.IsFreeGemsAvailable()) {
            services.PlayAds(
                "Video_MainFreeGems", [&](bool) { player.ClaimFreeGems(); }, [] {});
        }
        for (int32_t prop : {AUTO_MERGE, AUTO_TAP, TAP_REVENUE, IDLE_REVENUE}) {
            if (services.CanWatch() && !player.IsPropActive(prop)) {
                services.PlayAds(
                    "Video_MainProp", [&](bool) { player.ActivateProp(prop); }, [] {});
            }
        }
        if (boxTimer.Tick(1.0f)) {
            OpenBoxes();
        }
        // One sample per minute of play. playSeconds grows in steps of exactly 1, so the cast
        // loses nothing. Minutes that fall on a balloon level get no sample, as the method has
        // returned by then.
        if (static_cast<int64_t>(playSeconds) % 60 == 0) {
            const double idlePerSecond = ToDouble(player.IdleCoins());
            // The second figure adds hand taps at the full rate: 10 coins per tap at 3 taps per
            // second add 30. Pauses for videos and the auto-tap are left out.
            plot.income.push_back(PlotData::Income{
                playSeconds, idlePerSecond,
                idlePerSecond + ToDouble(player.TapCoins()) * opt.tapsPerSecond});
        }
        SpendGems();
        // Merging before MakeRoom frees pits without losing an animal; only a board that is still
        // full then gives one up, and BuyAnimals can use the pit at once.
        MergeAll();
        MakeRoom();
        BuyAnimals();
        MergeAll();
    }

    // A full board without a pair: the lowest animal goes to the recycle bin.
    void MakeRoom() {
        auto& board = AnimalDataManager::Instance();
        if (services.balloonPending || HasFreePit() || !NextPair().empty()) {
            return;
        }
        int32_t lowest = -1;
        int32_t lowestLevel = 0;
        for (const auto& pit : board.PitData()) {
            // Locked pits, boxes and empty pits are passed over. Among animals of equal level, the
            // first one found is kept.
            if (pit.unlock && pit.dataType == ANIMAL && pit.level > 0 &&
                (lowest < 0 || pit.level < lowestLevel)) {
                lowest = pit.index;
                lowestLevel = pit.level;
            }
        }
        // At most one a minute, so that buying and recycling do not churn.
        if (lowest >= 0 && playSeconds - lastRecycle >= 60.0) {
            // Source and target are the same pit here; the last argument marks the drop as
            // recycling, where MergeAll passes false.
            board.DropAnimal(lowest, lowest, true);
            lastRecycle = playSeconds;
            ++totals.recycled;
        }
    }

    void PassBalloonLevel() {
        services.balloonPending = false;
        const int32_t level = CommonDataCollection::GameLv();
        CommonDataCollection::SetGameUnlockLv(level);
        const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
        // The table row gives coins and gems; a level without a row pays nothing and adds no
        // resident.
        if (auto row = animals.find(level); row != animals.end()) {
            // The new-animal window pays its reward once.
            Earn(Source::Rewards, row->second.reward0);
            CurrencyDataManager::Instance().GemsChange(row->second.reward1, false);
            const auto& building = AutoCsvReaderManager::Instance().BuildingCSVAutoModelDic().at(
                CommonDataCollection::BuildingId());
            // The animal moves in only if the current building lists its level.
            if (std::find(building.animals.begin(), building.animals.end(), level) !=
                building.animals.end()) {
                BuildingDataManager::Instance().AddResident(building.building_id, level);
            }
        }
        AnimalDataManager::Instance().RunMergeAction();
        if (level == 1) {
            // The first animal comes from the tutorial's balloon level, not a merge.
            AnimalDataManager::Instance().DropPetData(1);
        }
        auto& player = PlayerDataManager::Instance();
        plot.unlocks.push_back(PlotData::Unlock{level, playSeconds});
        // Recorded after the rewards, so the coins and gems of the row already include them.
        rows.push_back(Row{level, playSeconds, CommonDataCollection::PlayerLv(),
                           CommonDataCollection::Coins().ToString(), player.TapCoins().ToString(),
                           player.IdleCoins().ToString(), CommonDataCollection::Gems()});
    }

    void OpenBoxes() {
        auto& board = AnimalDataManager::Instance();
        // A copy on purpose: opening a box and dropping an animal change the board while this loop
        // runs.
        const auto pits = board.PitData();
        for (const auto& pit : pits) {
            if (pit.dataType != BOX_COIN && pit.dataType != BOX_ANIMAL) {
                continue;
            }
            ++totals.boxes;
            board.OpenBox(pit.index);
            const auto reward = PlayerDataManager::Instance().GetMergeBoxRewardData();
            if (!reward) {
                continue;
            }
            if (reward->dataType == BOX_COIN) {
                BigNumber coins(static_cast<double>(reward->numDecimals), reward->numDigits);
                if (opt.quizRight) {
                    coins = coins * 2.0;
                }
                Earn(Source::Boxes, coins);
            } else {
                ++totals.boxAnimals;
                // Four levels below the current one, but at least 1, plus one for a right answer:
                // at level 10 that is 6 + 1 = 7. The drop below caps it at the highest unlocked
                // level.
                const int32_t level =
                    std::max(CommonDataCollection::GameLv() - 4, 1) + (opt.quizRight ? 1 : 0);
                board.DropPetData(
                    std::min(level, std::max(1, CommonDataCollection::GameUnlockLv())));
            }
            // Cleared so that the next box cannot pay this reward again.
            PlayerDataManager::Instance().SetMergeBoxRewardData(std::nullopt);
        }
        board.SaveData();
    }

    // Gems go to whatever is cheapest next: a building level or a bonus level.
    void SpendGems() {
        auto& buildings = BuildingDataManager::Instance();
        auto& player = PlayerDataManager::Instance();
        const auto& items = AutoCsvReaderManager::Instance().LevelUpCSVAutoModelDic();
        // Buys one thing per pass and looks up the prices anew, since a purchase can change them.
        // The loop ends at the first purchase that fails.
        while (true) {
            int32_t best = 0;
            int32_t bestPrice = 0;
            for (const auto& [id, row] : items) {
                if (row.currency_id != 1) {
                    continue;
                }
                const int32_t price = player.GetUpgradeGemPrice(id);
                // best is 0 until an item that costs gems has been found. On equal prices the
                // earlier item stays.
                if (best == 0 || price < bestPrice) {
                    best = id;
                    bestPrice = price;
                }
            }
            const bool building = !buildings.IsMaxLevel(1);
            const int32_t buildingPrice =
                building ? buildings.GetPriceByLevel(1, buildings.GetBuildingData(1).Level) : 0;
            // A tie goes to the building. UpgradeBuilding is called without a separate payment,
            // while a bonus level is paid for with GemsChange before it is raised.
            if (building && (best == 0 || buildingPrice <= bestPrice)) {
                if (!buildings.UpgradeBuilding(1)) {
                    break;
                }
                ++totals.buildingUpgrades;
                continue;
            }
            if (best == 0 || !CurrencyDataManager::Instance().GemsChange(bestPrice, true)) {
                break;
            }
            player.UpgradeBuffItem(best);
            ++totals.bonusUpgrades;
        }
    }

    // An empty pit is an unlocked one of type ANIMAL at level 0; pits that hold a box do not
    // count.
    bool HasFreePit() {
        for (const auto& pit : AnimalDataManager::Instance().PitData()) {
            if (pit.unlock && pit.dataType == ANIMAL && pit.level == 0) {
                return true;
            }
        }
        return false;
    }

    // The lowest pair that can merge (two animals of the last level cannot).
    std::vector<MergePitData> NextPair() {
        const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
        for (auto& [level, pits] : AnimalDataManager::Instance().GetMergeData()) {
            if (pits.size() > 1 && animals.contains(level + 1)) {
                return std::move(pits);
            }
        }
        return {};
    }

    // Repeats because a merged animal may form a pair with another one. It stops when no pair is
    // left, when a drop is not accepted as a merge, which would otherwise be tried forever, or
    // when a balloon level opens.
    void MergeAll() {
        auto& board = AnimalDataManager::Instance();
        while (!services.balloonPending) {
            const auto pair = NextPair();
            if (pair.size() < 2 ||
                board.DropAnimal(pair[0].index, pair[1].index, false) != DropOutcome::Merge) {
                return;
            }
            // The merge led to a balloon level, so its countdown starts here.
            if (services.balloonPending) {
                balloonLeft = opt.balloonSeconds;
            }
        }
    }

    // Buys while a pit is free: the free video animal first, then, of the newest coin animal
    // and those that complete a pair, the one with the lowest price per level-1 animal.
    void BuyAnimals() {
        auto& board = AnimalDataManager::Instance();
        // At most 12 rounds per second of play. The other conditions are tested again each time,
        // because a purchase or the merges after it can fill the board or open a balloon level.
        for (int guard = 0; guard < 12 && !services.balloonPending && HasFreePit(); ++guard) {
            const int32_t u = CommonDataCollection::GameUnlockLv();
            if (u < 1) {
                return;
            }
            // From level 5 on, the ways to pay reach different levels: with u = 10, a video gives
            // level 7, gems level 8, and coins go up to level 6.
            if (u >= 5 && services.CanWatch()) {
                board.BuyAnimal(u - 3);
                ++totals.purchases;
                ++totals.videoAnimals;
                MergeAll();
                continue;
            }
            if (u >= 5 && opt.gemAnimals &&
                CommonDataCollection::Gems() >= Settings().animal_gem_cost) {
                board.BuyAnimal(u - 2);
                ++totals.purchases;
                MergeAll();
                continue;
            }
            // Below level 5, coins buy only level 1.
            const int32_t top = u >= 5 ? u - 4 : 1;
            // The newest coin animal, or a lower one that pairs with a lone animal on the
            // board: buying anything else only fills pits with animals far below the newest.
            std::vector<int32_t> lone;
            for (const auto& [level, pits] : board.GetMergeData()) {
                if (pits.size() == 1 && level < top) {
                    lone.push_back(level);
                }
            }
            int32_t best = 0;
            double bestCost = 0.0;
            for (int32_t level = 1; level <= top; ++level) {
                if (level != top && std::find(lone.begin(), lone.end(), level) == lone.end()) {
                    continue;
                }
                // Two animals merge into one of the next level, so level n is worth 2^(n-1)
                // animals of level 1. A level 4 animal at 4000 coins counts as 4000 / 8 = 500.
                const double cost =
                    board.GetCoinPrice(level).ToDecimal().ToDouble() / std::ldexp(1.0, level - 1);
                // Levels are visited upwards, so <= gives a tie to the higher one. The top level
                // is never skipped, so best is at least 1 after the loop.
                if (best == 0 || cost <= bestCost) {
                    best = level;
                    bestCost = cost;
                }
            }
            // If the best choice is too expensive, nothing else is bought; the coins are saved for
            // a later second.
            if (!CurrencyDataManager::Instance().IsCurrencyEnough(0, board.GetCoinPrice(best))) {
                return;
            }
            if (board.BuyAnimal(best) != BuyAnimalResult::PaidWithCoins) {
                return;
            }
            ++totals.purchases;
            MergeAll();
        }
    }

    Options opt;
    // A fixed starting time, so that a run does not depend on the computer's date.
    FakeClock clock{1'700'000'000'000};
    SimServices services;
    BusSubscription mergeSub;
    BusSubscription levelSub;
    MergeBoxTimer boxTimer;
    // Time in sessions only; the clock also runs while the player is away.
    double playSeconds = 0.0;
    // Has a meaning only while services.balloonPending is set.
    double balloonLeft = 0.0;
    // The part of a tap left over from the last second, below 1 between calls.
    double tapCarry = 0.0;
    // Far in the past, so the first recycling need not wait a minute.
    double lastRecycle = -1e9;
    std::vector<Row> rows;
    // Gathered during the run by Second() and PassBalloonLevel(), and drawn by WritePlot().
    PlotData plot;
    Totals totals;
    // Coins earned by source, for the share line of the summary.
    double earned[static_cast<int>(Source::Count)] = {};
};

}  // namespace bz::sim

