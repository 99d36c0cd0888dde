// The merge board: its twelve pits, purchases, drops, merges, boxes and the coin bases.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "numbers/BigNumber.h"
#include "numbers/Singleton.h"
#include "persistence/state/Records.h"
#include "rules/PlayerDataManager.h"
#include "rules/TableLookup.h"
#include "tables/AnimalCSVAutoModel.h"

namespace bz {

// What a pit holds, in MergePitData::dataType.
enum PitDataType : int32_t { ANIMAL = 0, BOX_COIN = 1, BOX_ANIMAL = 2 };

// The board's three purchase buttons around the focused level.
enum class MergeAnimalBtnType : int { Prev = 0, Curr = 1, Nxt = 2 };
enum class MergeAnimalBtnStatus : int { Locked = 0, Coin = 1, Gem = 2, Video = 3 };

// How a purchase of the focused animal went.
enum class BuyAnimalResult {
    PaidWithCoins,
    PaidWithGems,
    // Too few coins, but an interstitial was shown and the animal given for it.
    GivenForInterstitial,
    // Above every purchasable level: given without payment.
    GivenFree,
    // A rewarded video was asked for; the animal comes when it completes.
    VideoRequested,
    NotEnoughCoins,
    NotEnoughGems,
    // No free pit: refused before paying.
    BoardFull,
};

// What dropping a dragged animal from a source pit onto a target does.
enum class DropOutcome {
    Recycle,
    Nothing,
    Merge,
    // The target held another animal: the two trade places.
    Switch,
    // The target was empty: the animal moves there.
    Move,
};

class AnimalDataManager final : public Singleton<AnimalDataManager> {
public:
    static constexpr int MAX_PIT_COUNT = 12;

    // Plays the screen's merge animation and then calls done (which announces the merge).
    // Without one the merge is announced at once.
    using MergeAnimation = std::function<void(std::function<void()> done)>;

    // The board as stored in its collection (a fresh copy on every call), building the first
    // board when the collection is empty. The manager's operations change the collection's
    // own records; a copy taken earlier does not follow them.
    std::vector<MergePitData> PitData();
    void InitPitData();
    void SaveData();

    // Rounded to the nearest whole coin.
    BigNumber GetCoinPrice(int32_t animalId) const;
    static BigNumber WholeCoins(const BigNumber& value);
    int32_t GetPurchaseCount(int32_t animalId) const;
    BigNumber BaseCoinsPerTap() const;
    BigNumber BaseCoinsPerSec() const;
    BigNumber BaseUnlockCoinsPerSec() const;

    std::map<int32_t, std::vector<MergePitData>> GetMergeData();
    void DropPetData(int32_t level);
    void DropBoxData(int32_t dataType, bool isVideo, const BigNumber& number);
    void RandomDropBoxData();
    void UnlockPitData(int32_t count);
    bool ShouldUnlockPit() const;
    void SwitchPit(int32_t idx1, int32_t idx2);
    void MergeAnimalPit(int32_t idx1, int32_t idx2);
    void SetEmptyPit(int32_t index);
    void SendMergeMsg(int32_t idx1, int32_t idx2);
    void SetLJT(int32_t index);
    bool HasMergedData();
    std::vector<MergePitData> GetSwitch();
    bool CheckPitIsNotEmpty(int32_t index);

    // The held-back merge, or an empty function.
    std::function<void()>& MergeAction() { return mergeAction; }
    void SetMergeAction(std::function<void()> action) { mergeAction = std::move(action); }
    // Runs the held-back merge, if any, and clears it (the new-animal window's close).
    void RunMergeAction();

    // --- Decisions the board screen presents ---

    // The mode of a purchase button showing level buttonLevel, with unlockLv unlocked.
    static MergeAnimalBtnStatus GetBtnStatus(MergeAnimalBtnType type, int32_t buttonLevel,
                                             int32_t unlockLv);
    MergeAnimalBtnStatus GetBtnStatus(MergeAnimalBtnType type, int32_t buttonLevel) const;
    // The purchase steps for the focused level; toasts, adverts and videos go through the
    // installed services. onGiven runs when the animal was counted and dropped (at once, or
    // when the video completes).
    BuyAnimalResult BuyAnimal(int32_t focusLv, std::function<void()> onGiven = {});
    // The gems BuyAnimal(focusLv) takes now; 0 when that purchase is not paid in gems.
    int32_t GemPriceOfPurchase(int32_t focusLv) const;

    // The outcome of a drop, without acting on it.
    DropOutcome GetDropOutcome(int32_t source, int32_t target, bool targetIsRecycleBin);
    // Acts on the drop as the board does: recycling, merging (held back for a new level),
    // switching or moving. Returns what it did.
    DropOutcome DropAnimal(int32_t source, int32_t target, bool targetIsRecycleBin,
                           MergeAnimation animation = {});

    // Opens a box: hands its reward to the quiz, opens the quiz, empties the pit.
    // False when the pit holds no box.
    bool OpenBox(int32_t index);
    // On a player level-up: unlocks one pit when the level earns it. True when it did.
    bool UnlockPitForLevel();
    // The video route of the first locked pit. onUnlocked runs after the pit opened.
    // False when every pit is already open.
    bool RequestPitUnlockVideo(std::function<void()> onUnlocked = {});
    // Experience the animal of a level gives when a merge produces it.
    int32_t GetMergeExp(int32_t level) const;
    // Stores the experience of a merge into level (part of the merge's write).
    PlayerDataManager::ExpGain CreditMergeExp(int32_t level);
    // The animal's table row, or null (logged once) when the table has none.
    const AnimalCSVAutoModel* FindAnimal(int32_t animalId) const;

private:
    friend class Singleton<AnimalDataManager>;
    AnimalDataManager() = default;

    mutable MissingRows missingRows;

    // Makes sure the collection holds a whole board.
    void EnsureBoard();
    // The collection's record of a pit; std::out_of_range outside 0..11.
    MergePitData& Pit(int32_t index);
    // Index of the first unlocked pit holding nothing, or -1.
    int32_t FirstFreePit();
    bool HoldsAnimal(int32_t index, int32_t level);
    void GiveAnimal(int32_t level);
    void PrepareMerge(int32_t source, int32_t target, MergeAnimation animation);

    std::function<void()> mergeAction;
};

// The board screen's box timer: counts the seconds the screen's timer passes and drops a
// box every box_int seconds once the player has reached box_unlock_lv. Lives with the screen.
class MergeBoxTimer final {
public:
    // True when a box was drawn on this tick.
    bool Tick(float deltaSeconds);
    float Elapsed() const { return elapsed; }

private:
    float elapsed = 0.0f;
};

}  // namespace bz
