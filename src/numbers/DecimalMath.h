// Internal helpers shared by BigDecimal and BigNumber: powers of ten, trimming, size limits.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <string>

namespace bz::detail {

// 10^k, from a cache or computed into storage.
mpz_srcptr Pow10(uint64_t k, mpz_ptr storage);
// r = 10^k.
void Pow10Into(mpz_ptr r, uint64_t k);
// Reusable integers for hot paths (one thread only); slot 0 and 1 are free for callers between
// calls into these helpers, slot 2 belongs to TrailingDecimalZeros.
mpz_class& Scratch(int which);
// r = a * 10^k (r may alias a).
void MulPow10(mpz_ptr r, mpz_srcptr a, uint64_t k);
// r = a / 10^k, truncated toward zero (r may alias a).
void TdivPow10(mpz_ptr r, mpz_srcptr a, uint64_t k);
// Largest t <= limit with 10^t dividing a (a = 0 gives limit).
uint64_t TrailingDecimalZeros(mpz_srcptr a, uint64_t limit);
// Throws OverflowError when the unscaled value or the scale is past BigDecimal::kMaxDigits.
void CheckSize(mpz_srcptr value, int64_t scale);
// Unscaled value / 10^scale with the smallest scale that holds it; if that is above 100, cut
// toward zero to 100 digits. This is what the exact division gives for a power-of-ten divisor.
void TrimAndCut(mpz_class& value, int64_t& scale);
// Appends the first maxChars characters of the text of value / 10^scale (the separator counts
// by its code points) without writing out digits that are cut anyway.
void AppendText(std::string& out, mpz_srcptr value, int64_t scale, uint64_t maxChars);

}  // namespace bz::detail
