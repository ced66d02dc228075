#pragma once

// The lattice hash of 32-bit integer coordinates and the value noise built on it. The hash is a
// multiply-xor-multiply in wrapping 32-bit arithmetic; there is no table and no seed.

#include <cstdint>

#include "kernel/math/batch_math.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr uint32_t kHashX = 0x5F356491u;  // also the final multiplier
constexpr uint32_t kHashY = 0xE336BEB9u;
constexpr uint32_t kHashZ = 0xA6D23E7Fu;

template <class B>
ZP_FORCE_INLINE typename B::I latticeHash(typename B::I i, typename B::I j) {
    using I = typename B::I;
    return ((i * I(kHashX)) ^ (j * I(kHashY))) * I(kHashX);
}

template <class B>
ZP_FORCE_INLINE typename B::I latticeHash(typename B::I i, typename B::I j, typename B::I k) {
    using I = typename B::I;
    return ((i * I(kHashX)) ^ (j * I(kHashY)) ^ (k * I(kHashZ))) * I(kHashX);
}

// The same hash under the names the distance fields and the material use.
template <class B>
ZP_FORCE_INLINE typename B::I cellHash2(typename B::I i, typename B::I j) {
    return latticeHash<B>(i, j);
}

template <class B>
ZP_FORCE_INLINE typename B::I cellHash3(typename B::I i, typename B::I j, typename B::I k) {
    return latticeHash<B>(i, j, k);
}

// The corner value 2 × float(h >> 1), in [0, 2^32]; the noise scales by 2^−32 at the end. It is
// also h with its lowest bit cleared, converted as an unsigned word (doubling commutes with the
// rounding), which a backend with a direct unsigned conversion forms in two steps instead of three.
template <class B>
ZP_FORCE_INLINE typename B::F latticeCornerValue(typename B::I h) {
    using F = typename B::F;
    using I = typename B::I;
    if constexpr (hasDirectUnsignedConversion<B>()) return B::unsignedToFloat(h & I(0xFFFFFFFEu));
    else return F(2.0f) * B::toFloat(h >> 1);
}

// Smoothstep weight of a fraction in [0, 1): (3 − 2t) × (t × t).
template <class B>
ZP_FORCE_INLINE typename B::F latticeWeight(typename B::F t) {
    using F = typename B::F;
    return (F(3.0f) - F(2.0f) * t) * (t * t);
}

template <class B>
ZP_FORCE_INLINE typename B::F latticeLerp(typename B::F a, typename B::F b, typename B::F s) {
    return B::madd(b - a, s, a);
}

template <class B>
ZP_FORCE_INLINE typename B::F valueNoise2(typename B::F x, typename B::F z) {
    using F = typename B::F;
    using I = typename B::I;
    const F fx = B::floor(x), fz = B::floor(z);
    const I ix = B::truncToInt(fx), iz = B::truncToInt(fz);
    const F sx = latticeWeight<B>(x - fx), sz = latticeWeight<B>(z - fz);

    // Row and column products once; a neighbour's product is one addition away.
    const I hx0 = ix * I(kHashX), hx1 = hx0 + I(kHashX);
    const I hz0 = iz * I(kHashY), hz1 = hz0 + I(kHashY);
    const F v00 = latticeCornerValue<B>((hx0 ^ hz0) * I(kHashX));
    const F v10 = latticeCornerValue<B>((hx1 ^ hz0) * I(kHashX));
    const F v01 = latticeCornerValue<B>((hx0 ^ hz1) * I(kHashX));
    const F v11 = latticeCornerValue<B>((hx1 ^ hz1) * I(kHashX));

    const F bottom = latticeLerp<B>(v00, v10, sx);
    const F top = latticeLerp<B>(v01, v11, sx);
    return latticeLerp<B>(bottom, top, sz) * F(0x1p-32f);
}

template <class B>
ZP_FORCE_INLINE typename B::F valueNoise3(typename B::F x, typename B::F y, typename B::F z) {
    using F = typename B::F;
    using I = typename B::I;
    const F fx = B::floor(x), fy = B::floor(y), fz = B::floor(z);
    const F sx = latticeWeight<B>(x - fx), sy = latticeWeight<B>(y - fy), sz = latticeWeight<B>(z - fz);
    const I hx0 = B::truncToInt(fx) * I(kHashX), hx1 = hx0 + I(kHashX);
    const I hy0 = B::truncToInt(fy) * I(kHashY), hy1 = hy0 + I(kHashY);
    const I hz0 = B::truncToInt(fz) * I(kHashZ), hz1 = hz0 + I(kHashZ);
    auto corner = [&](I hx, I hy, I hz) ZP_FORCE_INLINE_LAMBDA { return latticeCornerValue<B>((hx ^ hy ^ hz) * I(kHashX)); };

    const F x00 = latticeLerp<B>(corner(hx0, hy0, hz0), corner(hx1, hy0, hz0), sx);
    const F x10 = latticeLerp<B>(corner(hx0, hy1, hz0), corner(hx1, hy1, hz0), sx);
    const F x01 = latticeLerp<B>(corner(hx0, hy0, hz1), corner(hx1, hy0, hz1), sx);
    const F x11 = latticeLerp<B>(corner(hx0, hy1, hz1), corner(hx1, hy1, hz1), sx);
    const F y0 = latticeLerp<B>(x00, x10, sy);
    const F y1 = latticeLerp<B>(x01, x11, sy);
    return latticeLerp<B>(y0, y1, sz) * F(0x1p-32f);
}

}  // namespace ZP_KERNEL_NAMESPACE
