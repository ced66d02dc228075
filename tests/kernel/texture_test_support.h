#pragma once

// Texture chains for the sampler tests, laid out as the build's bindTexture lays them out, a
// backend whose gathers record every read and refuse any that leaves the chain or the slot, and
// batch masks from lane values.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "kernel/math/batch_math.h"
#include "kernel/kernel_entries.h"
#include "kernel/scalar/scalar_kernel.h"
#include "kernel/texture/texture_slot.h"

namespace zp_kernel_test {

using Backend = zp_kernel_scalar::ScalarBackend;
using V3 = zp_kernel_scalar::Vec3<Backend>;

// A reference batch mask from its four lanes.
inline Backend::M maskOf(bool a, bool b, bool c, bool d) {
    Backend::M m;
    m.v[0] = a, m.v[1] = b, m.v[2] = c, m.v[3] = d;
    return m;
}

inline uint32_t texelBgra(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A mip chain of 16 levels of 32-bit texels; texel(level, column, row) fills each level.
struct TextureChain {
    std::vector<uint32_t> texels;
    TextureSlot slot{};
    const uint8_t* begin() const { return reinterpret_cast<const uint8_t*>(texels.data()); }
    const uint8_t* end() const { return begin() + texels.size() * 4; }
};

inline TextureChain makeTextureChain(int32_t width, int32_t height,
                                     const std::function<uint32_t(int, int, int)>& texel) {
    TextureChain chain;
    size_t total = 0;
    std::vector<size_t> start;
    for (int level = 0, w = width, h = height; level < kTextureLevelCount; ++level) {
        start.push_back(total);
        total += static_cast<size_t>(w) * h;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    chain.texels.resize(total);
    for (int level = 0, w = width, h = height; level < kTextureLevelCount; ++level) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) chain.texels[start[level] + static_cast<size_t>(r) * w + c] = texel(level, c, r);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    // The build's own binding fills the level tables; slot 3 is never sampled by the scene.
    zp_kernel_scalar::bindTexture(3, width, height, 4, 4 * width, chain.texels.data());
    chain.slot = zp_kernel_scalar::textureSlots[3];
    zp_kernel_scalar::clearTexture(3);
    return chain;
}

// A texel that differs in every level, column and row of small chains.
inline uint32_t hashedTexel(int level, int c, int r) {
    uint32_t h = static_cast<uint32_t>(level * 7919 + c * 104729 + r * 1299709) * 0x9E3779B1u;
    h ^= h >> 15;
    h *= 0x85EBCA77u;
    h ^= h >> 13;
    return h;
}

// The reference backend with every gather checked: reads outside the registered ranges are
// counted and not made, and each lane's reads are counted.
struct CheckedBackend : Backend {
    struct Range {
        const uint8_t* begin;
        const uint8_t* end;
    };
    static inline std::vector<Range> allowed;
    static inline long outside = 0;
    static inline long laneReads[kWidth] = {};
    static inline std::vector<int64_t> lastIndices;  // texel indices read from the first range since reset()

    static void reset(std::vector<Range> ranges) {
        allowed = std::move(ranges);
        outside = 0;
        for (long& n : laneReads) n = 0;
        lastIndices.clear();
    }
    static long totalReads() {
        long n = 0;
        for (long r : laneReads) n += r;
        return n;
    }

    static I gather32(const void* base, I index, M mask) {
        I r(0u);
        for (int i = 0; i < kWidth; ++i) {
            if (!mask.v[i]) continue;
            ++laneReads[i];
            const uint8_t* at = static_cast<const uint8_t*>(base) + 4 * static_cast<intptr_t>(static_cast<int32_t>(index.v[i]));
            bool inside = false;
            for (const Range& range : allowed) inside = inside || (at >= range.begin && at + 4 <= range.end);
            if (!inside) {
                ++outside;
                continue;
            }
            if (base == allowed.front().begin) lastIndices.push_back(static_cast<int32_t>(index.v[i]));
            std::memcpy(&r.v[i], at, 4);
        }
        return r;
    }
};

using CheckedV3 = zp_kernel_scalar::Vec3<CheckedBackend>;
inline CheckedV3 checked(const V3& v) {
    return {v.x, v.y, v.z};
}

// The ranges a sampler may read: the chain and the slot's level tables.
inline std::vector<CheckedBackend::Range> readableRanges(const TextureChain& chain) {
    const uint8_t* slot = reinterpret_cast<const uint8_t*>(&chain.slot);
    return {{chain.begin(), chain.end()}, {slot, slot + sizeof(TextureSlot)}};
}

}  // namespace zp_kernel_test
