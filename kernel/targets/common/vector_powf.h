#pragma once

// powf of the unfused vector builds, for every base and exponent: e^(y·ln|x|) from the two-part
// logarithm and the full-range exponential (which, like expf, reaches the subnormal results and
// the finite ones up to the largest float), then the sign and the special cases of the C standard
// (Annex F), each by a select so that no lane affects another. Where the C function's result is
// special (0, ±∞, NaN or ±1) it is that result exactly; elsewhere it lies within a few ulps of
// the exact power, not always on the C function's bits.

#include "kernel/targets/common/inline_exp_log.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
inline typename B::F powLikeC(typename B::F x, typename B::F y) {
    using F = typename B::F;
    using I = typename B::I;
    const F a = B::abs(x);
    // ln 0 = −∞ and ln ∞ = ∞ carry zero and infinite bases to 0 or ∞ by the sign of y.
    F r = expOfProductWithLog<B, ExpRange::kFull>(a, y);
    // 1 to any power and any base to the power ±0 give 1, NaN included (−1 is settled below).
    r = B::select((a == F(1.0f)) | (y == F(0.0f)), F(1.0f), r);

    // Whole exponents: from 2^23 on every float is whole, and from 2^24 on even. The conversions
    // are exact below those bounds.
    const F ay = B::abs(y);
    const F half = y * F(0.5f);
    const auto whole = (B::toFloat(B::truncToInt(y)) == y) | (ay >= F(8388608.0f));
    const auto odd = whole & (ay < F(16777216.0f)) & (B::toFloat(B::truncToInt(half)) != half);

    // A negative base (−0 and −∞ included) passes its sign on through an odd exponent.
    r = B::select(odd, B::fromBits(B::bits(r) | (B::bits(x) & I(0x80000000u))), r);
    // A finite negative base has no real power but a whole one.
    const auto finiteNegative = (x < F(0.0f)) & (x > F(-__builtin_inff()));
    return B::select(finiteNegative & !whole, F(__builtin_nanf("")), r);
}

}  // namespace ZP_KERNEL_NAMESPACE
