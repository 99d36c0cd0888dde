/*
 * Checks and changes the coin and gem balances held in the common data collection. A change reads
 * the balance, refuses a deduction it cannot cover, writes the new value and only then publishes
 * CurrencyChange, so receivers read the updated balance. A refused deduction returns before both
 * the write and the message.
 */
#include "rules/CurrencyDataManager.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "persistence/state/CommonDataCollection.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"

namespace bz {

// A balance equal to the amount is enough: with 11 gems, a price of 11 passes. The amount's kind
// is checked only after the currency is matched, so an unknown id does not throw.
bool CurrencyDataManager::IsCurrencyEnough(int currencyId, const Amount& value) const {
    switch (static_cast<Currency>(currencyId)) {
        case Currency::Coins: {
            const auto* coins = std::get_if<BigNumber>(&value);
            if (!coins) {
                throw std::invalid_argument("IsCurrencyEnough: a coin test needs a BigNumber");
            }
            return *coins <= CommonDataCollection::Coins();
        }
        case Currency::Gems: {
            const auto* gems = std::get_if<int32_t>(&value);
            if (!gems) {
                throw std::invalid_argument("IsCurrencyEnough: a gem test needs an integer");
            }
            return *gems <= CommonDataCollection::Gems();
        }
    }
    return false;
}

bool CurrencyDataManager::CoinsChange(const BigNumber& delta, bool isDeduction) {
    // Read once: the coin getter parses the stored text.
    const BigNumber coins = CommonDataCollection::Coins();
    if (isDeduction) {
        if (!(delta <= coins)) {
            return false;
        }
        CommonDataCollection::SetCoins(coins - delta);
    } else {
        CommonDataCollection::SetCoins(coins + delta);
    }
    MessageBus::Instance().Publish<Messages::CurrencyChange>();
    return true;
}

bool CurrencyDataManager::GemsChange(int32_t delta, bool isDeduction) {
    const int32_t gems = CommonDataCollection::Gems();
    if (isDeduction) {
        if (!IsCurrencyEnough(static_cast<int>(Currency::Gems), delta)) {
            return false;
        }
        CommonDataCollection::SetGems(gems - delta);
    } else {
        // Saturates instead of wrapping round to a negative balance.
        const int64_t sum = static_cast<int64_t>(gems) + delta;
        // The 64-bit sum leaves room to clamp: 2147483647 + 5 is cut back to 2147483647.
        CommonDataCollection::SetGems(
            static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
    }
    MessageBus::Instance().Publish<Messages::CurrencyChange>();
    return true;
}

}  // namespace bz
