// The one place that changes the coin and gem balances, announcing every change.
#pragma once

#include <cstdint>
#include <variant>

#include "numbers/BigNumber.h"
#include "numbers/Singleton.h"

namespace bz {

enum class Currency : int { Coins = 0, Gems = 1 };

class CurrencyDataManager final : public Singleton<CurrencyDataManager> {
public:
    // A coin amount or a gem count, as the caller has it.
    using Amount = std::variant<BigNumber, int32_t>;

    // Coins (0) take a BigNumber, gems (1) an integer; any other id gives false.
    // The wrong kind of amount for a currency is a caller error (std::invalid_argument).
    bool IsCurrencyEnough(int currencyId, const Amount& value) const;

    // Adding always succeeds; a deduction larger than the balance fails and changes
    // nothing. Every change is saved at once and publishes CurrencyChange.
    bool CoinsChange(const BigNumber& delta, bool isDeduction);
    bool GemsChange(int32_t delta, bool isDeduction);

private:
    friend class Singleton<CurrencyDataManager>;
    CurrencyDataManager() = default;
};

}  // namespace bz
