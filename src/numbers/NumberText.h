// How coin amounts read on screen: the game's letters (1.5K, 2.3aa) or scientific (1.23e15).
// Only the text changes; stored values and every rule keep the big number as it is.
#pragma once

#include <string>

#include "numbers/BigNumber.h"

namespace bz {

enum class NumberStyle { Letters = 0, Scientific = 1 };

struct NumberText final {
    // The style of every coin text; the settings set it from the player's choice.
    static NumberStyle Style();
    static void SetStyle(NumberStyle style);

    // The amount in the current style.
    static std::string Coins(const BigNumber& value);
    // Scientific: three significant digits, truncated like the letters form; amounts below
    // 1000 read as they are.
    static std::string Scientific(const BigNumber& value);
};

}  // namespace bz
