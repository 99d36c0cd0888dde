/*
 * Runs the merge board's rules on the pit records held by MergeDataCollection, which operations
 * change in place and write with Save. Nearly every operation reaches a record through Pit, which
 * first completes a missing or short board. A drop is classified by GetDropOutcome and then
 * recycled, swapped or merged; a merge reaching a level not yet unlocked waits in mergeAction
 * until RunMergeAction. Purchases and boxes need a free pit, and screens learn of changes through
 * MessageBus. StoreBatch groups writes that belong together, such as a price with its animal.
 * MergeBoxTimer turns elapsed screen time into random box drops.
 */
#include "rules/AnimalDataManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "numbers/RandomUtils.h"
#include "persistence/state/AdsDataCollection.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/MergeCountDataCollection.h"
#include "persistence/state/MergeDataCollection.h"
#include "persistence/store/PersistenceManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "rules/PlayerDataManager.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

const BaseCSVAutoModel& Settings() {
    return AutoCsvReaderManager::Instance().BaseCSVAutoModelNative();
}

// Throws for an id without a row, so callers can use the reference unchecked. FindAnimal is the
// variant that returns null instead.
const AnimalCSVAutoModel& AnimalRow(int32_t animalId) {
    const auto* row = FindRow(AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic(), animalId);
    if (!row) {
        throw std::out_of_range("animal table has no animal " + std::to_string(animalId));
    }
    return *row;
}

// Pits open in index order: with a gridsCount of 4, pits 0 to 3 start unlocked and 4 to 11 locked.
// The stored count therefore has to be right before a board is built or completed.
MergePitData NewPit(int32_t index, int32_t gridsCount) {
    MergePitData pit;
    pit.index = index;
    pit.unlock = index < gridsCount;
    return pit;
}

}  // namespace

void AnimalDataManager::EnsureBoard() {
    auto& collection = MergeDataCollection::Instance();
    const size_t count = collection.Count();
    if (count == 0) {
        InitPitData();
    } else if (count < static_cast<size_t>(MAX_PIT_COUNT)) {
        // A short stored board keeps its pits; the missing ones are added behind them.
        spdlog::warn("merge board holds {} pits; adding the missing ones", count);
        // The additions are collected first and appended in one go, starting at the index equal to
        // the old count. That keeps each pit's index field equal to its position, which Pit relies
        // on.
        std::vector<MergePitData> missing;
        const int32_t grids = CommonDataCollection::GridsCount();
        for (int32_t i = static_cast<int32_t>(count); i < MAX_PIT_COUNT; ++i) {
            missing.push_back(NewPit(i, grids));
        }
        collection.AddRange(std::move(missing));
        collection.Save();
    }
}

// The range is checked before the board is touched, so a bad index never triggers building it.
// Once one call has succeeded the board is whole, so a second call appends nothing; SwitchPit
// depends on this when it holds two references at once.
MergePitData& AnimalDataManager::Pit(int32_t index) {
    if (index < 0 || index >= MAX_PIT_COUNT) {
        throw std::out_of_range("no pit " + std::to_string(index) + " on the board");
    }
    EnsureBoard();
    return MergeDataCollection::Instance().Get(static_cast<size_t>(index));
}

std::vector<MergePitData> AnimalDataManager::PitData() {
    EnsureBoard();
    std::vector<MergePitData> pits = MergeDataCollection::Instance().GetAll();
    // Callers can count on exactly twelve entries. A longer stored board is cut in this copy only,
    // not in the collection.
    pits.resize(MAX_PIT_COUNT);
    return pits;
}

// Replaces the whole board, including any animals on it. Only the number of open pits survives,
// because it is read from CommonDataCollection.
void AnimalDataManager::InitPitData() {
    const int32_t grids = CommonDataCollection::GridsCount();
    std::vector<MergePitData> pits;
    pits.reserve(MAX_PIT_COUNT);
    for (int32_t i = 0; i < MAX_PIT_COUNT; ++i) {
        pits.push_back(NewPit(i, grids));
    }
    auto& collection = MergeDataCollection::Instance();
    collection.ClearAll();
    collection.AddRange(std::move(pits));
    collection.Save();
}

void AnimalDataManager::SaveData() {
    // The records changed in place are the collection's own, so writing the collection is
    // the whole save.
    MergeDataCollection::Instance().Save();
}

// Adds a half carrying the value's own sign and then drops the fraction, so negative amounts round
// away from zero at the half as well. 454.99997 becomes 455.49997 and then 455; -2.5 becomes -3.
BigNumber AnimalDataManager::WholeCoins(const BigNumber& value) {
    const BigDecimal half(mpz_class(value.IsNegative() ? -5 : 5), 1);
    return BigNumber(BigDecimal((value.ToDecimal() + half).GetWholePart()), 0);
}

int32_t AnimalDataManager::GetPurchaseCount(int32_t animalId) const {
    return MergeCountDataCollection::Instance().GetIfContains(std::to_string(animalId), 0);
}

// The price grows linearly with earlier purchases of the same animal, then the discount is
// applied. With a base price of 100, a price_coeff of 0.1, 5 purchases and a discount of 0.2, the
// factor is 1.5 and the result is 100 * 1.5 * 0.8 = 120. Throws when the animal has no table row.
BigNumber AnimalDataManager::GetCoinPrice(int32_t animalId) const {
    const AnimalCSVAutoModel& row = AnimalRow(animalId);
    const float n = static_cast<float>(GetPurchaseCount(animalId));
    const float factor = row.price_coeff * n + 1.0f;
    // The ANIMAL_DISCOUNT bonus takes its share off; never the whole price.
    PlayerDataManager& player = PlayerDataManager::Instance();
    // The clamp also stops a negative multiplier from raising the price. At the upper limit a
    // tenth of the price is still charged, before rounding.
    const double discount = std::clamp(
        static_cast<double>(
            player.GetUpgradeMultiplier(ANIMAL_DISCOUNT, player.GetBuffLevel(ANIMAL_DISCOUNT))),
        0.0, 0.9);
    // The float factor leaves prices like 454.99997 for 455: charge and show whole coins.
    return WholeCoins(row.price * (static_cast<double>(factor) * (1.0 - discount)));
}

BigNumber AnimalDataManager::BaseCoinsPerTap() const {
    const BuildingData building =
        BuildingDataManager::Instance().GetBuildingData(CommonDataCollection::BuildingId());
    BigNumber sum;
    for (int32_t animalId : building.Residents) {
        sum = sum + AnimalRow(animalId).coin_per_click;
    }
    // The added one keeps a tap worth something in a building without residents. Residents giving
    // 2 and 3 per click make 6.
    return BigNumber::One() + sum;
}

BigNumber AnimalDataManager::BaseCoinsPerSec() const {
    auto& buildings = BuildingDataManager::Instance();
    const BuildingData building = buildings.GetBuildingData(CommonDataCollection::BuildingId());
    BigNumber sum;
    for (int32_t animalId : building.Residents) {
        sum = sum + AnimalRow(animalId).coin_per_sec;
    }
    // Always the first island's building multiplier, whichever building is current.
    const int32_t petland = static_cast<int32_t>(BuildingId::PETLAND);
    // The record already fetched is reused when the current building is the first island's.
    // Residents earning 10 and 20 per second at a multiplier of 1.5 give 45.
    const int32_t level =
        building.BuildingId == petland ? building.Level : buildings.GetBuildingData(petland).Level;
    return sum * static_cast<double>(buildings.GetMultiplierByLevel(petland, level));
}

// Adds up every unlocked animal once, whether or not it lives in a building, and applies no
// building multiplier. Each id from 1 to the unlock level needs a table row, or the lookup throws.
BigNumber AnimalDataManager::BaseUnlockCoinsPerSec() const {
    BigNumber sum;
    const int32_t unlocked = CommonDataCollection::GameUnlockLv();
    for (int32_t id = 1; id <= unlocked; ++id) {
        sum = sum + AnimalRow(id).coin_per_sec;
    }
    return sum;
}

std::map<int32_t, std::vector<MergePitData>> AnimalDataManager::GetMergeData() {
    std::map<int32_t, std::vector<MergePitData>> groups;
    for (const MergePitData& pit : PitData()) {
        // Boxes are placed in pits of level 0 and keep that level, so this test leaves them out
        // along with empty pits.
        if (pit.level > 0) {
            groups[pit.level].push_back(pit);
        }
    }
    return groups;
}

int32_t AnimalDataManager::FirstFreePit() {
    for (int32_t i = 0; i < MAX_PIT_COUNT; ++i) {
        const MergePitData& pit = Pit(i);
        // A box also has level 0, so the level alone does not show that a pit is free; the
        // dataType test keeps a new drop from overwriting a box.
        if (pit.unlock && pit.dataType == ANIMAL && pit.level == 0) {
            return i;
        }
    }
    return -1;
}

// Does nothing on a full board and does not save. GiveAnimal's caller therefore checks for a free
// pit beforehand and writes the board afterwards.
void AnimalDataManager::DropPetData(int32_t level) {
    const int32_t index = FirstFreePit();
    if (index < 0) {
        return;
    }
    Pit(index).level = level;
    MessageBus::Instance().Publish(Messages::AnimalDrop{index});
}

void AnimalDataManager::DropBoxData(int32_t dataType, bool isVideo, const BigNumber& number) {
    if (dataType != BOX_COIN && dataType != BOX_ANIMAL) {
        throw std::invalid_argument("DropBoxData: " + std::to_string(dataType) + " is no box");
    }
    const int32_t index = FirstFreePit();
    if (index < 0) {
        return;
    }
    MergePitData& pit = Pit(index);
    pit.dataType = dataType;
    // The amount is stored as a float and a digit count, and only for coin boxes. An animal box
    // leaves whatever the pit held in those fields, which is harmless because OpenBox copies them
    // for coin boxes alone.
    if (dataType == BOX_COIN) {
        pit.numDecimals = number.Number().ToFloat();
        pit.numDigits = number.Digits();
    }
    pit.isVideo = isVideo;
    SaveData();
    MessageBus::Instance().Publish(Messages::AnimalDrop{index});
}

void AnimalDataManager::RandomDropBoxData() {
    const BaseCSVAutoModel& base = Settings();
    const std::array<float, 4> weights{base.box_coin_normal_ratio, base.box_coin_ad_ratio,
                                       base.box_animal_normaml_ratio, base.box_animal_ad_ratio};
    // The drawn index follows the order of the weights: 0 and 1 are coin boxes, 2 and 3 animal
    // boxes, and the odd ones need a video. Any other result drops nothing.
    const int32_t index = RandomUtils::TestGroup(weights);
    if (index == 0 || index == 1) {
        DropBoxData(BOX_COIN, index == 1,
                    BaseCoinsPerSec() * static_cast<double>(base.box_coin_mutiplier));
    } else if (index == 2 || index == 3) {
        DropBoxData(BOX_ANIMAL, index == 3, BigNumber::Zero());
    }
}

void AnimalDataManager::UnlockPitData(int32_t count) {
    // The pit and the count of pits are saved as one.
    StoreBatch batch;
    // A count below 1 still unlocks one pit. Each round opens the lowest locked pit and raises the
    // stored count with it, since NewPit derives the locks from that count.
    int32_t repetitions = count < 1 ? 1 : count;
    for (; repetitions > 0; --repetitions) {
        int32_t locked = -1;
        for (int32_t i = 0; i < MAX_PIT_COUNT; ++i) {
            if (!Pit(i).unlock) {
                locked = i;
                break;
            }
        }
        if (locked < 0) {
            spdlog::error("站台已经全部解锁!");
            return;
        }
        Pit(locked).unlock = true;
        CommonDataCollection::SetGridsCount(CommonDataCollection::GridsCount() + 1);
    }
    SaveData();
}

// Compares the pits opened beyond the starting number with those the player level has earned. With
// 4 starting pits, one earned per 5 levels and player level 12, two are earned: 5 open pits give
// true, 6 give false. Pits opened by video count too, so they use up later level unlocks. A step
// of 0 earns none and avoids dividing by zero.
bool AnimalDataManager::ShouldUnlockPit() const {
    const int32_t grids = CommonDataCollection::GridsCount();
    const int32_t perPit = Settings().grid_unlock_lv_int;
    const int32_t earned = perPit == 0 ? 0 : CommonDataCollection::PlayerLv() / perPit;
    return (grids - Settings().grid_init_num) < earned && grids < MAX_PIT_COUNT;
}

// Also serves as a move: an empty target has level 0, so the swap leaves the source empty.
void AnimalDataManager::SwitchPit(int32_t idx1, int32_t idx2) {
    MergePitData& a = Pit(idx1);
    MergePitData& b = Pit(idx2);
    std::swap(a.level, b.level);
    std::swap(a.dataType, b.dataType);
    SaveData();
    MessageBus::Instance().Publish<Messages::AnimalLevelChange>();
}

// The animal in idx1 is used up and the one in idx2 rises a level. Nothing is checked here; the
// caller must have established that both pits hold animals of the same level and are different
// pits.
void AnimalDataManager::MergeAnimalPit(int32_t idx1, int32_t idx2) {
    SetEmptyPit(idx1);
    Pit(idx2).level += 1;
    SaveData();
}

void AnimalDataManager::SetEmptyPit(int32_t index) {
    Pit(index).level = 0;
}

void AnimalDataManager::SendMergeMsg(int32_t, int32_t idx2) {
    MessageBus::Instance().Publish(Messages::AnimalMerge{idx2});
    MessageBus::Instance().Publish<Messages::AnimalLevelChange>();
}

// Empties a pit of either an animal or a box. Resetting dataType matters for boxes, because
// FirstFreePit would otherwise never offer the pit again.
void AnimalDataManager::SetLJT(int32_t index) {
    MergePitData& pit = Pit(index);
    pit.level = 0;
    pit.dataType = ANIMAL;
    pit.isVideo = false;
    MessageBus::Instance().Publish<Messages::AnimalLevelChange>();
}

bool AnimalDataManager::HasMergedData() {
    for (const auto& [level, pits] : GetMergeData()) {
        if (pits.size() > 1) {
            return true;
        }
    }
    return false;
}

std::vector<MergePitData> AnimalDataManager::GetSwitch() {
    // The map is ordered by level, so the first pair found is the lowest.
    for (auto& [level, pits] : GetMergeData()) {
        if (pits.size() > 1) {
            // The map is a temporary belonging to this call, so its vector can be moved out. It
            // holds every pit of that level, which may be more than two.
            return std::move(pits);
        }
    }
    return {};
}

// Asks for an animal specifically: a pit with a box, or a locked one, gives false as well.
bool AnimalDataManager::CheckPitIsNotEmpty(int32_t index) {
    const MergePitData& pit = Pit(index);
    return pit.unlock && pit.dataType == ANIMAL && pit.level > 0;
}

bool AnimalDataManager::HoldsAnimal(int32_t index, int32_t level) {
    return CheckPitIsNotEmpty(index) && Pit(index).level == level;
}

void AnimalDataManager::RunMergeAction() {
    if (!mergeAction) {
        return;
    }
    // Cleared before it runs, so whatever the action triggers sees no pending merge.
    std::function<void()> action = std::move(mergeAction);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly. Doing so
    // before the call also means a merge stored by the action is not wiped out afterwards.
    mergeAction = nullptr;
    action();
}

// Each mode depends on how far button level b lies below unlock level u. With u = 10, Curr sells
// levels up to 6 for coins, 7 for a video and 8 or more for gems. Nxt matches that up to 8 but
// locks from 9, while Prev has no gem mode and asks for a video from 7. Below an unlock level of 5
// only Curr is open, for coins.
MergeAnimalBtnStatus AnimalDataManager::GetBtnStatus(MergeAnimalBtnType type, int32_t b,
                                                     int32_t u) {
    using S = MergeAnimalBtnStatus;
    switch (type) {
        case MergeAnimalBtnType::Prev:
            if (b < 1 || u < 5) {
                return S::Locked;
            }
            return b >= u - 3 ? S::Video : S::Coin;
        case MergeAnimalBtnType::Curr:
            if (u < 5) {
                return S::Coin;
            }
            if (b >= u - 2) {
                return S::Gem;
            }
            return b >= u - 3 ? S::Video : S::Coin;
        case MergeAnimalBtnType::Nxt:
            if (u < 5 || b >= u - 1) {
                return S::Locked;
            }
            if (b >= u - 2) {
                return S::Gem;
            }
            return b >= u - 3 ? S::Video : S::Coin;
    }
    return S::Locked;
}

MergeAnimalBtnStatus AnimalDataManager::GetBtnStatus(MergeAnimalBtnType type,
                                                     int32_t buttonLevel) const {
    return GetBtnStatus(type, buttonLevel, CommonDataCollection::GameUnlockLv());
}

namespace {
// A purchase that cannot be done says why, with a soft no.
void Refuse(std::string_view toast) {
    SoundService().PlayEffect(Effects::REFUSE);
    ToastService().ShowToast(toast);
}
}  // namespace

// Every route of purchase ends here, so animals got by gems, video or for free also raise the next
// coin price. Both changes stay unsaved until the caller writes them.
void AnimalDataManager::GiveAnimal(int32_t level) {
    MergeCountDataCollection::Instance().Set(std::to_string(level), GetPurchaseCount(level) + 1);
    DropPetData(level);
}

int32_t AnimalDataManager::GemPriceOfPurchase(int32_t focusLv) const {
    const int32_t u = CommonDataCollection::GameUnlockLv();
    // The two bounds leave a single level, u - 2: with 10 unlocked, only level 8 costs gems. They
    // must match the gem branch of BuyAnimal, or the displayed price would differ from the one
    // charged.
    const bool forGems = u > 4 && focusLv > u - 3 && focusLv <= u - 2;
    return forGems ? Settings().animal_gem_cost : 0;
}

// The focused level decides how the player pays. With 10 unlocked, levels up to 6 cost coins, 7 a
// video, 8 gems, and 9 or more are given free; with 4 or fewer unlocked everything costs coins.
// The coin price is worked out first, so a level without a table row throws before anything is
// paid.
BuyAnimalResult AnimalDataManager::BuyAnimal(int32_t focusLv, std::function<void()> onGiven) {
    const int32_t u = CommonDataCollection::GameUnlockLv();
    const BigNumber price = GetCoinPrice(focusLv);
    const int32_t gems = Settings().animal_gem_cost;
    // Refused before anything is paid or asked: there would be no pit for the animal.
    if (FirstFreePit() < 0) {
        Refuse(RuleToasts::BoardFull);
        return BuyAnimalResult::BoardFull;
    }
    // The price, the animal and the purchase count are saved as one.
    StoreBatch batch;
    // Captures by value because the video route may run it after BuyAnimal has returned. For the
    // same reason it opens a batch of its own and looks for a free pit again.
    auto give = [this, focusLv, onGiven] {
        StoreBatch given;
        if (FirstFreePit() < 0) {
            // The board filled up while a video played: nothing to count.
            Refuse(RuleToasts::BoardFull);
            return;
        }
        GiveAnimal(focusLv);
        SaveData();
        MergeCountDataCollection::Instance().Save();
        if (onGiven) {
            onGiven();
        }
    };
    if (u > 4 && focusLv > u - 4) {
        if (focusLv <= u - 3) {
            // Nothing is given yet at this point. The animal comes from the first callback,
            // whatever flag it receives; the second only reports that no advert was available.
            AdsService().PlayAds(
                "Video_MainFreeAnimal", [give](bool) { give(); },
                [] { ToastService().ShowToast(RuleToasts::NoAds); });
            return BuyAnimalResult::VideoRequested;
        }
        if (focusLv <= u - 2) {
            if (!CurrencyDataManager::Instance().GemsChange(gems, true)) {
                Refuse(RuleToasts::NotEnoughGems);
                return BuyAnimalResult::NotEnoughGems;
            }
            give();
            return BuyAnimalResult::PaidWithGems;
        }
        give();
        return BuyAnimalResult::GivenFree;
    }
    if (!CurrencyDataManager::Instance().CoinsChange(price, true)) {
        // The checkpoint counts every shortfall, ready advert or not.
        if (AdsDataCollection::Instance().CheckPoint("Inter_MainFreeAnimal", 2) &&
            AdsService().IsInterstitialReady()) {
            AnalyticsService().DesignEvent("Main", "NoCoins");
            AdsService().ShowInterstitial("Inter_MainFreeAnimal");
            give();
            return BuyAnimalResult::GivenForInterstitial;
        }
        Refuse(RuleToasts::NotEnoughCoins);
        return BuyAnimalResult::NotEnoughCoins;
    }
    give();
    return BuyAnimalResult::PaidWithCoins;
}

DropOutcome AnimalDataManager::GetDropOutcome(int32_t source, int32_t target,
                                              bool targetIsRecycleBin) {
    if (!CheckPitIsNotEmpty(source)) {
        // Only animals are dragged; anything else stays where it is.
        return DropOutcome::Nothing;
    }
    // Tested before the target pit is read, so the target index is not looked at for the recycle
    // bin and need not name a real pit.
    if (targetIsRecycleBin) {
        return DropOutcome::Recycle;
    }
    const MergePitData& t = Pit(target);
    const MergePitData& s = Pit(source);
    if (!t.unlock) {
        return DropOutcome::Nothing;
    }
    if (target == source || t.dataType != ANIMAL || s.dataType != ANIMAL) {
        return DropOutcome::Nothing;
    }
    // An unlocked ANIMAL target that fails this test has level 0, so the final return means a
    // move. Boxes were already ruled out above and can be neither swapped nor merged.
    if (CheckPitIsNotEmpty(target)) {
        if (t.level != s.level) {
            return DropOutcome::Switch;
        }
        // Two animals of the last level have nothing to become: the drop is refused.
        const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
        return animals.contains(s.level + 1) ? DropOutcome::Merge : DropOutcome::Nothing;
    }
    return DropOutcome::Move;
}

// The returned outcome is the decision, not proof of completion: Merge is also returned when the
// merge was only held back and the board has not changed yet.
DropOutcome AnimalDataManager::DropAnimal(int32_t source, int32_t target, bool targetIsRecycleBin,
                                          MergeAnimation animation) {
    const DropOutcome outcome = GetDropOutcome(source, target, targetIsRecycleBin);
    switch (outcome) {
        case DropOutcome::Recycle:
            SoundService().PlayEffect(Effects::RECYCLE_ANIMAL);
            SetLJT(source);
            break;
        case DropOutcome::Merge:
            PrepareMerge(source, target, std::move(animation));
            break;
        case DropOutcome::Switch:
        case DropOutcome::Move:
            SwitchPit(target, source);
            break;
        case DropOutcome::Nothing:
            break;
    }
    return outcome;
}

void AnimalDataManager::PrepareMerge(int32_t source, int32_t target, MergeAnimation animation) {
    // The level is read now and captured, so a held-back merge can later verify that both pits
    // still hold the same animals.
    const int32_t level = Pit(source).level;
    std::function<void()> action = [this, source, target, level, animation = std::move(animation)] {
        // A merge held back for a balloon level refers to pits by index: if the player moved
        // those animals meanwhile, merging now would overwrite other animals.
        if (!HoldsAnimal(source, level) || !HoldsAnimal(target, level)) {
            spdlog::warn(
                "held-back merge of pits {} and {} dropped: they no longer hold two "
                "animals of level {}",
                source, target, level);
            return;
        }
        PlayerDataManager::ExpGain gain;
        {
            // The board and the experience the merge earns are saved as one.
            StoreBatch batch;
            MergeAnimalPit(source, target);
            // Experience is that of the animal produced, hence level + 1: merging two of level 3
            // earns the exp of row 4. CreditMergeExp turns a missing row or an exceeded level
            // table into an empty gain, so neither interrupts the merge.
            gain = CreditMergeExp(level + 1);
        }
        // The screens hear of the experience when the merged animal appears.
        auto announce = [target, gain] {
            MessageBus::Instance().Publish(Messages::AnimalMerge{target});
            PlayerDataManager::Instance().AnnouncePlayerExp(gain);
            MessageBus::Instance().Publish<Messages::AnimalLevelChange>();
        };
        // The merged board is already stored by now; the animation only delays the messages. It
        // has to call the function it receives, or the screens never hear of the merge.
        if (animation) {
            animation(announce);
        } else {
            announce();
        }
    };
    // With 5 levels unlocked, merging two of level 5 gives 6 and is held back: the action is
    // stored, replacing any earlier one, and CraftingView opens in place of the board. Merging two
    // of level 4 goes on below and runs at once.
    if (level + 1 > CommonDataCollection::GameUnlockLv()) {
        mergeAction = std::move(action);
        CommonDataCollection::SetGameLv(level + 1);
        SoundService().PlayEffect(Effects::MERGE);
        if (CommonDataCollection::GuideStep() == 13 &&
            WindowService().IsWindowOpen(RuleWindows::GuideView)) {
            MessageBus::Instance().Publish<Messages::ShiftGuideStep>();
        }
        WindowService().DisplayTransition(nullptr, [] {
            WindowService().CloseWindow(RuleWindows::MergeView);
            WindowService().CloseWindow(RuleWindows::PlanetUIView);
            WindowService().OpenWindow(RuleWindows::CraftingView, RuleWindows::LayerDefault);
        });
        return;
    }
    if (AdsDataCollection::Instance().CheckPoint("Inter_MainMergeAnimal", 4)) {
        AnalyticsService().DesignEvent("Main", "MergeAnimal");
        AdsService().ShowInterstitial("Inter_MainMergeAnimal");
    }
    // Runs on its own: the player may be back on the board while a merge still waits for
    // its balloon level, and that one must survive this merge.
    action();
}

// The reward is copied and handed over before the pit is emptied, because SetLJT changes the very
// record that pit refers to. It is also in place before the quiz window opens.
bool AnimalDataManager::OpenBox(int32_t index) {
    StoreBatch batch;
    const MergePitData& pit = Pit(index);
    if (pit.dataType != BOX_COIN && pit.dataType != BOX_ANIMAL) {
        return false;
    }
    MergeBoxRewardData reward;
    reward.dataType = pit.dataType;
    if (pit.dataType == BOX_COIN) {
        reward.numDecimals = pit.numDecimals;
        reward.numDigits = pit.numDigits;
    }
    PlayerDataManager::Instance().SetMergeBoxRewardData(reward);
    WindowService().OpenWindow(RuleWindows::QuizView, RuleWindows::LayerOverlayUpper);
    SetLJT(index);
    return true;
}

// Opens at most one pit per call, even when the player level has earned several.
bool AnimalDataManager::UnlockPitForLevel() {
    if (!ShouldUnlockPit()) {
        return false;
    }
    UnlockPitData(1);
    return true;
}

bool AnimalDataManager::RequestPitUnlockVideo(std::function<void()> onUnlocked) {
    if (CommonDataCollection::GridsCount() > MAX_PIT_COUNT - 1) {
        return false;
    }
    AnalyticsService().DesignEvent("Main_Grid_Unlock", "Click");
    AdsService().PlayAds(
        "Video_MainPitUnlock",
        [this, onUnlocked](bool) {
            UnlockPitData(1);
            if (onUnlocked) {
                onUnlocked();
            }
        },
        [] { ToastService().ShowToast(RuleToasts::NoAds); });
    return true;
}

int32_t AnimalDataManager::GetMergeExp(int32_t level) const {
    return AnimalRow(level).exp;
}

PlayerDataManager::ExpGain AnimalDataManager::CreditMergeExp(int32_t level) {
    // A missing row gives an empty gain here, whereas GetMergeExp throws for the same level.
    const AnimalCSVAutoModel* row = FindAnimal(level);
    if (!row) {
        return {};
    }
    try {
        return PlayerDataManager::Instance().CreditPlayerExp(row->exp);
    } catch (const std::out_of_range& e) {
        // Past the player-level table the merge still counts; it just earns nothing.
        spdlog::warn("merge experience not added: {}", e.what());
        return {};
    }
}

const AnimalCSVAutoModel* AnimalDataManager::FindAnimal(int32_t animalId) const {
    return missingRows.Find(AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic(), "animal",
                            animalId);
}

bool MergeBoxTimer::Tick(float deltaSeconds) {
    const BaseCSVAutoModel& base = Settings();
    // Time before the required game level is not counted, so the first box comes a full interval
    // after reaching it.
    if (CommonDataCollection::GameLv() < base.box_unlock_lv) {
        return false;
    }
    elapsed += deltaSeconds;
    if (elapsed < static_cast<float>(base.box_int)) {
        return false;
    }
    // Restarts from zero instead of carrying the surplus: with an interval of 30, reaching 30.4
    // drops the 0.4. It restarts on a full board too, where the draw places no box and Tick still
    // returns true.
    elapsed = 0.0f;
    AnimalDataManager::Instance().RandomDropBoxData();
    return true;
}

}  // namespace bz
