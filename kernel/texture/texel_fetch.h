#pragma once

// The texture read: a level of detail chosen from the pixel footprint, bilinear filtering of the
// four nearest texels of a level with wrap-around, and the blend of two neighbouring levels.
// Texels are 32-bit words, bytes blue, green, red, alpha; alpha is ignored.
//
// Fast addressing serves square power-of-two chains laid out level after level (the frame
// constants' texturesPow2): level sizes and starts come from shifts of the level-0 width's
// logarithm. General addressing reads each lane's level size, pitch and offset from the slot.
// Every level is addressed from levelData[0].

#include <cstdint>

#include "kernel/math/batch_math.h"
#include "kernel/texture/texture_slot.h"

namespace ZP_KERNEL_NAMESPACE {

// The nearest single-precision value to 1/255; 255 times it is exactly 1.
constexpr float kTexelChannelScale = 1.0f / 255.0f;

// One level selection: level0 alone where fraction is 0, else blended towards level1.
template <class B>
struct MipLevels {
    typename B::I level0;
    typename B::I level1;
    typename B::F fraction;  // in [0, 1)
};

inline int32_t highestSetBit(uint32_t x) {
    return 31 - __builtin_clz(x);
}

// The first 1×1 level: floor(log2(max(width, height))) of level 0.
inline int32_t topMipLevel(const TextureSlot& slot) {
    const int32_t w = slot.levelWidth[0], h = slot.levelHeight[0];
    return highestSetBit(static_cast<uint32_t>(w > h ? w : h));
}

// The squared length of the uv vector (eu, ev) in level-0 texels.
template <class B>
inline typename B::F footprintSquared(const TextureSlot& slot, typename B::F eu, typename B::F ev) {
    using F = typename B::F;
    const F a = ev * F(static_cast<float>(slot.levelHeight[0]));
    const F b = eu * F(static_cast<float>(slot.levelWidth[0]));
    return B::madd(b, b, a * a);
}

// log2 of the footprint's length, clamped to [0, top level]; a NaN footprint reads level 0.
template <class B>
inline MipLevels<B> selectMipLevels(const TextureSlot& slot, typename B::F footprint2) {
    using F = typename B::F;
    const float top = static_cast<float>(topMipLevel(slot));
    const F s = B::max(footprint2, F(1e-20f));
    F lod = (B::log(s) * F(1.442695f)) * F(0.5f);
    lod = clampTo<B>(lod, 0.0f, top);
    const F level0 = B::floor(lod);
    MipLevels<B> m;
    m.level0 = B::truncToInt(level0);
    m.level1 = B::truncToInt(B::min(level0 + F(1.0f), F(top)));
    m.fraction = lod - level0;
    return m;
}

// Column or row of a coordinate in texel units: its floor as a 32-bit integer (INT32_MIN for NaN
// or a value out of range, which the wrap keeps inside the level) and the fraction above it.
template <class B>
struct TexelCoordinate {
    typename B::I index;
    typename B::F fraction;
};

template <class B>
inline TexelCoordinate<B> texelCoordinate(typename B::F x) {
    const typename B::F x0 = B::floor(x);
    return {B::truncToInt(x0), x - x0};
}

// The bilinear colour of level L (one level per lane) at (u, v). Only the lanes in the mask read
// the slot; the others come out as colour 0 or NaN and are for the caller to discard.
template <class B>
inline Vec3<B> fetchBilinear(const TextureSlot& slot, bool fast, typename B::I level, typename B::F u,
                             typename B::F v, typename B::M mask) {
    using F = typename B::F;
    using I = typename B::I;
    const void* chain = slot.levelData[0];

    // Level size, and per tap the texel index from the chain's start, by addressing form.
    I width, height, pitch(0u), offset(0u), shift(0u), start(0u);
    if (fast) {
        const int32_t k = highestSetBit(static_cast<uint32_t>(slot.levelWidth[0]));
        // Bits 0, 2, ..., 2k − 2: the texel count of levels 0 .. L − 1 is 4·(M AND −4^s), the
        // bits of M from 2s up; one left shift per lane, no right shift.
        const uint32_t everyOtherBit = 0x15555555u & ((1u << (2 * k)) - 1u);
        shift = I(static_cast<uint32_t>(k)) - level;
        width = B::shiftLeft(I(1u), shift);
        height = width;
        start = ((I(0u) - B::shiftLeft(I(1u), shift + shift)) & I(everyOtherBit)) << 2;
    } else {
        width = B::gather32(slot.levelWidth, level, mask);
        height = B::gather32(slot.levelHeight, level, mask);
        pitch = B::gather32(slot.levelPitch, level, mask);
        offset = B::gather32(slot.levelOffset, level, mask);
    }

    const TexelCoordinate<B> cx = texelCoordinate<B>(B::madd(u, B::toFloat(width), F(-0.5f)));
    const TexelCoordinate<B> cy = texelCoordinate<B>(B::madd(v, B::toFloat(height), F(-0.5f)));
    const I wrapX = width - I(1u), wrapY = height - I(1u);
    const I c0 = cx.index & wrapX, c1 = (cx.index + I(1u)) & wrapX;
    const I r0 = cy.index & wrapY, r1 = (cy.index + I(1u)) & wrapY;

    auto texelIndex = [&](I c, I r) ZP_FORCE_INLINE_LAMBDA -> I {
        if (fast) return (start + B::shiftLeft(r, shift)) + c;
        return B::shiftRightArithmetic((offset + r * pitch) + (c << 2), 2);  // a byte offset, rounded down to a texel
    };
    const I t00 = B::gather32(chain, texelIndex(c0, r0), mask);
    const I t10 = B::gather32(chain, texelIndex(c1, r0), mask);
    const I t11 = B::gather32(chain, texelIndex(c1, r1), mask);
    const I t01 = B::gather32(chain, texelIndex(c0, r1), mask);

    const F fx = cx.fraction, fy = cy.fraction;
    const F gx = F(1.0f) - fx, gy = F(1.0f) - fy;
    const F w00 = gx * gy, w10 = fx * gy, w11 = fx * fy, w01 = gx * fy;

    // Each term (byte × 1/255) × weight, summed in tap order.
    auto channel = [&](int bitOffset) ZP_FORCE_INLINE_LAMBDA -> F {
        const I byteMask(0xFFu);
        auto value = [&](I t) ZP_FORCE_INLINE_LAMBDA { return B::toFloat((t >> bitOffset) & byteMask) * F(kTexelChannelScale); };
        F sum = value(t00) * w00;
        sum = B::madd(value(t10), w10, sum);
        sum = B::madd(value(t11), w11, sum);
        return B::madd(value(t01), w01, sum);
    };
    return {channel(16), channel(8), channel(0)};
}

// The colour of level0, blended towards level1 by fraction; level1 is read only where the
// fraction is above 0.
template <class B>
inline Vec3<B> sampleMipLevels(const TextureSlot& slot, bool fast, const MipLevels<B>& levels, typename B::F u,
                               typename B::F v, typename B::M mask) {
    using F = typename B::F;
    Vec3<B> c = fetchBilinear<B>(slot, fast, levels.level0, u, v, mask);
    const typename B::M blend = mask & (levels.fraction > F(0.0f));
    if (B::any(blend)) {
        const Vec3<B> d = fetchBilinear<B>(slot, fast, levels.level1, u, v, blend);
        const F t = levels.fraction;
        c.x = B::select(blend, B::madd(d.x - c.x, t, c.x), c.x);
        c.y = B::select(blend, B::madd(d.y - c.y, t, c.y), c.y);
        c.z = B::select(blend, B::madd(d.z - c.z, t, c.z), c.z);
    }
    return c;
}

// The trilinear colour at (u, v) for a footprint spanned by the uv vectors a and b: the level of
// the longer one (that of b when either length is NaN).
template <class B>
inline Vec3<B> sampleTexture2D(const TextureSlot& slot, bool fast, typename B::F u, typename B::F v,
                               typename B::F au, typename B::F av, typename B::F bu, typename B::F bv,
                               typename B::M mask) {
    const typename B::F m = B::max(footprintSquared<B>(slot, au, av), footprintSquared<B>(slot, bu, bv));
    return sampleMipLevels<B>(slot, fast, selectMipLevels<B>(slot, m), u, v, mask);
}

}  // namespace ZP_KERNEL_NAMESPACE
