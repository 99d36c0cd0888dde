/*
 * Gives static access to the player's stored values and to facts about the device. A getter reads
 * the shared store with a fallback for a key that was never written, and a setter replaces the
 * value. Setters for progress, balances, timestamps and ids then save, while those for settings,
 * watch counts and the network country leave that to a later save. The device getters at the end
 * bypass the store and ask the current facts or attribution ids, or return a constant. Fallbacks
 * and save behaviour are repeated in kCommonDataKeys, so both places must change together.
 */
#include "persistence/state/CommonDataCollection.h"

#include "numbers/Singleton.h"
#include "persistence/state/AttributionIds.h"
#include "persistence/state/DeviceFacts.h"

namespace bz {

// Every stored accessor goes through this one instance, so the SetValue and Save of a setter act
// on the same data, and a getter sees a value before it has been saved.
CommonDataStore& CommonDataCollection::Collection() {
    return Singleton<CommonDataStore>::Instance();
}

// The nullopt fallback keeps a version that was never recorded distinct from an empty text.
std::optional<std::string> CommonDataCollection::InstallVersion() {
    return Collection().GetValue<std::optional<std::string>>(CommonDataKey::InstallVersion,
                                                             std::nullopt);
}

void CommonDataCollection::SetInstallVersion(const std::optional<std::string>& value) {
    // The write must come before the save, or the save would store the previous value.
    Collection().SetValue(CommonDataKey::InstallVersion, value);
    Collection().Save();
}

std::optional<std::string> CommonDataCollection::SessionToken() {
    return Collection().GetValue<std::optional<std::string>>(CommonDataKey::SessionToken,
                                                             std::nullopt);
}

void CommonDataCollection::SetSessionToken(const std::optional<std::string>& value) {
    Collection().SetValue(CommonDataKey::SessionToken, value);
    Collection().Save();
}

// Falls back to true, so a player without stored data counts as new until SetIsNewUser(false) is
// called.
bool CommonDataCollection::IsNewUser() {
    return Collection().GetValue<bool>(CommonDataKey::IsNewUser, true);
}

void CommonDataCollection::SetIsNewUser(bool value) {
    Collection().SetValue(CommonDataKey::IsNewUser, value);
    Collection().Save();
}

// A result of 0 means either that no timestamp was stored or that 0 was; callers cannot tell the
// two apart.
int64_t CommonDataCollection::LastServerTimestampMS() {
    return Collection().GetValue<int64_t>(CommonDataKey::LastServerTimestampMS, 0);
}

void CommonDataCollection::SetLastServerTimestampMS(int64_t value) {
    Collection().SetValue(CommonDataKey::LastServerTimestampMS, value);
    Collection().Save();
}

int64_t CommonDataCollection::OfflineTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::OfflineTimestamp, 0);
}

void CommonDataCollection::SetOfflineTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::OfflineTimestamp, value);
    Collection().Save();
}

// The fallback of 0 is the start of 1970, so with nothing stored no real absence counts as already
// paid.
int64_t CommonDataCollection::OfflinePaidUntil() {
    return Collection().GetValue<int64_t>(CommonDataKey::OfflinePaidUntil, 0);
}

// Stores the value as given and does not compare it with the old one, so a caller that passes an
// earlier second moves the paid mark back.
void CommonDataCollection::SetOfflinePaidUntil(int64_t value) {
    Collection().SetValue(CommonDataKey::OfflinePaidUntil, value);
    Collection().Save();
}

int32_t CommonDataCollection::GuideStep() {
    return Collection().GetValue<int32_t>(CommonDataKey::GuideStep, 0);
}

void CommonDataCollection::SetGuideStep(int32_t value) {
    Collection().SetValue(CommonDataKey::GuideStep, value);
    Collection().Save();
}

// Levels start at 1, not 0, when nothing is stored. GameUnlockLv, PlayerLv, BuildingId and Chapter
// use the same first value.
int32_t CommonDataCollection::GameLv() {
    return Collection().GetValue<int32_t>(CommonDataKey::GameLv, 1);
}

void CommonDataCollection::SetGameLv(int32_t value) {
    Collection().SetValue(CommonDataKey::GameLv, value);
    Collection().Save();
}

int32_t CommonDataCollection::GameUnlockLv() {
    return Collection().GetValue<int32_t>(CommonDataKey::GameUnlockLv, 1);
}

// Independent of SetGameLv: neither setter reads or adjusts the other's key, so a caller must keep
// the two levels consistent.
void CommonDataCollection::SetGameUnlockLv(int32_t value) {
    Collection().SetValue(CommonDataKey::GameUnlockLv, value);
    Collection().Save();
}

int32_t CommonDataCollection::PlayerLv() {
    return Collection().GetValue<int32_t>(CommonDataKey::PlayerLv, 1);
}

void CommonDataCollection::SetPlayerLv(int32_t value) {
    Collection().SetValue(CommonDataKey::PlayerLv, value);
    Collection().Save();
}

int64_t CommonDataCollection::PlayerExp() {
    return Collection().GetValue<int64_t>(CommonDataKey::PlayerExp, 0);
}

// Changes only the experience. A level gained from it has to be written separately through
// SetPlayerLv, which saves a second time.
void CommonDataCollection::SetPlayerExp(int64_t value) {
    Collection().SetValue(CommonDataKey::PlayerExp, value);
    Collection().Save();
}

int32_t CommonDataCollection::BuildingId() {
    return Collection().GetValue<int32_t>(CommonDataKey::BuildingId, 1);
}

void CommonDataCollection::SetBuildingId(int32_t value) {
    Collection().SetValue(CommonDataKey::BuildingId, value);
    Collection().Save();
}

int32_t CommonDataCollection::QuizCount() {
    return Collection().GetValue<int32_t>(CommonDataKey::QuizCount, 0);
}

void CommonDataCollection::SetQuizCount(int32_t value) {
    Collection().SetValue(CommonDataKey::QuizCount, value);
    Collection().Save();
}

int32_t CommonDataCollection::GridsCount() {
    return Collection().GetValue<int32_t>(CommonDataKey::GridsCount, 0);
}

void CommonDataCollection::SetGridsCount(int32_t value) {
    Collection().SetValue(CommonDataKey::GridsCount, value);
    Collection().Save();
}

// The fallback is built as a std::string because GetValue takes its type from that argument here;
// the text is then parsed into a number. With nothing stored, "0" gives a balance of zero.
BigNumber CommonDataCollection::Coins() {
    // Older saves hold the five-character text; the same parse reads both forms.
    return BigNumber::Parse(Collection().GetValue(CommonDataKey::Coins, std::string("0")));
}

// The next Coins call parses exactly what is stored here, so anything lost in this text is lost
// from the balance, and repeated small gains would add up the loss.
void CommonDataCollection::SetCoins(const BigNumber& value) {
    // A long text, not the five-character display form: at 10K coins the short form drops
    // every gain below 10 coins, so income would vanish.
    Collection().SetValue(CommonDataKey::Coins, value.ToString(kStoredCoinCharacters));
    Collection().Save();
}

// Gems are a plain 32-bit number in the store, unlike coins, so no parsing or rounding is
// involved.
int32_t CommonDataCollection::Gems() {
    return Collection().GetValue<int32_t>(CommonDataKey::Gems, 0);
}

void CommonDataCollection::SetGems(int32_t value) {
    Collection().SetValue(CommonDataKey::Gems, value);
    Collection().Save();
}

int32_t CommonDataCollection::FreeCoinsCount() {
    return Collection().GetValue<int32_t>(CommonDataKey::FreeCoinsCount, 0);
}

// The count and its timestamp are separate keys with separate saves. Changing one leaves the other
// as it was, so a caller that resets the count must also set the timestamp if both should move.
// The free gem pair works the same way.
void CommonDataCollection::SetFreeCoinsCount(int32_t value) {
    Collection().SetValue(CommonDataKey::FreeCoinsCount, value);
    Collection().Save();
}

int64_t CommonDataCollection::FreeCoinsTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::FreeCoinsTimestamp, 0);
}

void CommonDataCollection::SetFreeCoinsTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::FreeCoinsTimestamp, value);
    Collection().Save();
}

int32_t CommonDataCollection::FreeGemsCount() {
    return Collection().GetValue<int32_t>(CommonDataKey::FreeGemsCount, 0);
}

void CommonDataCollection::SetFreeGemsCount(int32_t value) {
    Collection().SetValue(CommonDataKey::FreeGemsCount, value);
    Collection().Save();
}

int64_t CommonDataCollection::FreeGemsTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::FreeGemsTimestamp, 0);
}

void CommonDataCollection::SetFreeGemsTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::FreeGemsTimestamp, value);
    Collection().Save();
}

// This and the three timestamps that follow fall back to 0, so a caller computing elapsed time
// from an unset value gets the whole span since zero and should handle 0 first.
int64_t CommonDataCollection::AutoMergeTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::AutoMergeTimestamp, 0);
}

void CommonDataCollection::SetAutoMergeTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::AutoMergeTimestamp, value);
    Collection().Save();
}

int64_t CommonDataCollection::AutoTapTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::AutoTapTimestamp, 0);
}

void CommonDataCollection::SetAutoTapTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::AutoTapTimestamp, value);
    Collection().Save();
}

int64_t CommonDataCollection::TapRevenueTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::TapRevenueTimestamp, 0);
}

void CommonDataCollection::SetTapRevenueTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::TapRevenueTimestamp, value);
    Collection().Save();
}

int64_t CommonDataCollection::IdleRevenueTimestamp() {
    return Collection().GetValue<int64_t>(CommonDataKey::IdleRevenueTimestamp, 0);
}

void CommonDataCollection::SetIdleRevenueTimestamp(int64_t value) {
    Collection().SetValue(CommonDataKey::IdleRevenueTimestamp, value);
    Collection().Save();
}

int32_t CommonDataCollection::Chapter() {
    return Collection().GetValue<int32_t>(CommonDataKey::Chapter, 1);
}

void CommonDataCollection::SetChapter(int32_t value) {
    Collection().SetValue(CommonDataKey::Chapter, value);
    Collection().Save();
}

bool CommonDataCollection::MusicOn() {
    return Collection().GetValue<bool>(CommonDataKey::MusicOn, true);
}

// Does not save. The new value is visible to MusicOn at once but reaches storage only with a later
// save, for example the one in SetGems.
void CommonDataCollection::SetMusicOn(bool value) {
    Collection().SetValue(CommonDataKey::MusicOn, value);
}

bool CommonDataCollection::SoundOn() {
    return Collection().GetValue<bool>(CommonDataKey::SoundOn, true);
}

void CommonDataCollection::SetSoundOn(bool value) {
    Collection().SetValue(CommonDataKey::SoundOn, value);
}

bool CommonDataCollection::VibrationOn() {
    return Collection().GetValue<bool>(CommonDataKey::VibrationOn, true);
}

void CommonDataCollection::SetVibrationOn(bool value) {
    Collection().SetValue(CommonDataKey::VibrationOn, value);
}

// Falls back to 0, the letter style; the number is returned without a check that it is a known
// style.
int32_t CommonDataCollection::NumberStyle() {
    return Collection().GetValue<int32_t>(CommonDataKey::NumberStyle, 0);
}

void CommonDataCollection::SetNumberStyle(int32_t value) {
    Collection().SetValue(CommonDataKey::NumberStyle, value);
}

// The one boolean here that starts as false, so animations stay at full motion until the player
// asks otherwise.
bool CommonDataCollection::ReducedMotion() {
    return Collection().GetValue<bool>(CommonDataKey::ReducedMotion, false);
}

void CommonDataCollection::SetReducedMotion(bool value) {
    Collection().SetValue(CommonDataKey::ReducedMotion, value);
}

// The switch and the threshold are separate keys, so turning the question off keeps the chosen
// threshold for when it is turned on again.
bool CommonDataCollection::ConfirmGemSpending() {
    return Collection().GetValue<bool>(CommonDataKey::ConfirmGemSpending, true);
}

void CommonDataCollection::SetConfirmGemSpending(bool value) {
    Collection().SetValue(CommonDataKey::ConfirmGemSpending, value);
}

// Starts at 50 gems. This only reports the limit; comparing a price with it, and checking
// ConfirmGemSpending first, is up to the caller.
int32_t CommonDataCollection::GemConfirmThreshold() {
    return Collection().GetValue<int32_t>(CommonDataKey::GemConfirmThreshold, 50);
}

void CommonDataCollection::SetGemConfirmThreshold(int32_t value) {
    Collection().SetValue(CommonDataKey::GemConfirmThreshold, value);
}

int32_t CommonDataCollection::WatchVideoCount() {
    return Collection().GetValue<int32_t>(CommonDataKey::WatchVideoCount, 0);
}

// Replaces the count instead of adding to it, so counting one more view means reading
// WatchVideoCount and passing the result plus one. Like SetWatchInterCount, it waits for a later
// save.
void CommonDataCollection::SetWatchVideoCount(int32_t value) {
    Collection().SetValue(CommonDataKey::WatchVideoCount, value);
}

int32_t CommonDataCollection::WatchInterCount() {
    return Collection().GetValue<int32_t>(CommonDataKey::WatchInterCount, 0);
}

void CommonDataCollection::SetWatchInterCount(int32_t value) {
    Collection().SetValue(CommonDataKey::WatchInterCount, value);
}

// Returns an empty text when nothing is stored, unlike UserId, which returns nullopt. Test this
// one with empty().
std::string CommonDataCollection::GAID() {
    return Collection().GetValue(CommonDataKey::GAID, std::string());
}

void CommonDataCollection::SetGAID(const std::string& value) {
    Collection().SetValue(CommonDataKey::GAID, value);
    Collection().Save();
}

std::optional<std::string> CommonDataCollection::UserId() {
    return Collection().GetValue<std::optional<std::string>>(CommonDataKey::UserId, std::nullopt);
}

void CommonDataCollection::SetUserId(const std::optional<std::string>& value) {
    Collection().SetValue(CommonDataKey::UserId, value);
    Collection().Save();
}

std::optional<std::string> CommonDataCollection::UserRId() {
    return Collection().GetValue<std::optional<std::string>>(CommonDataKey::UserRId, std::nullopt);
}

void CommonDataCollection::SetUserRId(const std::optional<std::string>& value) {
    Collection().SetValue(CommonDataKey::UserRId, value);
    Collection().Save();
}

// Comes from the store, whereas Country asks the device facts, so the two may differ.
std::string CommonDataCollection::NetworkCountry() {
    return Collection().GetValue(CommonDataKey::NetworkCountry, std::string());
}

void CommonDataCollection::SetNetworkCountry(const std::string& value) {
    Collection().SetValue(CommonDataKey::NetworkCountry, value);
}

// Returns the stored text as it is, without parsing it or consulting MergeDataCollection.
std::string CommonDataCollection::MergePitDatas() {
    return Collection().GetValue(CommonDataKey::MergePitDatas, std::string());
}

void CommonDataCollection::SetMergePitDatas(const std::string& value) {
    Collection().SetValue(CommonDataKey::MergePitDatas, value);
    Collection().Save();
}

// The facts are looked up on each call and not cached here, so a replacement passed to
// SetDeviceFacts takes effect with the next call.
std::string CommonDataCollection::AppPkg() {
    return GetDeviceFacts().AppPkg();
}
// With the desktop facts this stays empty until SetAppId has been called on them.
std::string CommonDataCollection::AppId() {
    return GetDeviceFacts().AppId();
}
std::string CommonDataCollection::AppVersion() {
    return GetDeviceFacts().AppVersion();
}
std::string CommonDataCollection::IDFA() {
    return GetAttributionIds().Idfa();
}
// Returns the same DeviceId as AndroidID, so the two never serve as independent identifiers.
std::string CommonDataCollection::IDFV() {
    return GetAttributionIds().DeviceId();
}
std::string CommonDataCollection::AndroidID() {
    return GetAttributionIds().DeviceId();
}
std::string CommonDataCollection::Country() {
    return GetDeviceFacts().Country();
}
// A constant that does not depend on the installed facts: the desktop build reports Android too.
std::string CommonDataCollection::Platform() {
    return "Android";
}
std::string CommonDataCollection::Language() {
    return GetDeviceFacts().Language();
}
// Whole hours only. With the desktop facts, a standard offset of 19800 seconds (5:30) gives 5, and
// -12600 (-3:30) gives -3.
int32_t CommonDataCollection::TimeZone() {
    return GetDeviceFacts().TimeZone();
}
std::string CommonDataCollection::MCCMNC() {
    return "";
}
std::string CommonDataCollection::Carrier() {
    return "";
}
std::string CommonDataCollection::OsVersion() {
    return GetDeviceFacts().OsVersion();
}
// The desktop facts answer "Desktop" when no product name can be read, so there the result is not
// empty.
std::string CommonDataCollection::DeviceModel() {
    return GetDeviceFacts().DeviceModel();
}
std::string CommonDataCollection::DeviceName() {
    return GetDeviceFacts().DeviceName();
}

}  // namespace bz
