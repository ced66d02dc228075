/*
 * Checks TextureCache and the mip chain helpers. getTexture returns an entry keyed by name and row
 * order, and waitUntilReady blocks until its status and pixels are final. layOutMipChain lays out
 * sixteen levels of offsets, sizes and pitches. downsampleMip builds one level from the level
 * above by alpha-weighted averaging. The last test renders the scene and reads the stub Record to
 * see which textures were bound to which slots.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "engine/texture_cache.h"
#include "tests/engine/stub_targets.h"

namespace {

// Waits before returning, so callers read status and pixels only after decoding has finished.
TextureEntry& readyEntry(TextureCache& cache, const char* name, bool topDown) {
    TextureEntry* entry = getTexture(cache, name, topDown);
    waitUntilReady(*entry);
    return *entry;
}

// levelOffset and levelPitch count bytes from the start of the chain.
uint32_t texel(const TextureEntry& e, int level, int x, int y) {
    return reinterpret_cast<const uint32_t*>(e.pixels + e.levelOffset[level] +
                                             static_cast<int64_t>(y) * e.levelPitch[level])[x];
}

TEST(TextureCache, TheSceneTexturesDecodeIntoFullChains) {
    TextureCache cache;
    struct Case { const char* name; int32_t size; int64_t totalSize; int lastHalving; };
    // A 2048 chain holds (4^12 − 1) / 3 texels of 4 bytes each, 22369620 bytes, plus four more 1 ×
    // 1 levels (12 to 15): 22369636 bytes. lastHalving is the first level that is 1 wide.
    const Case cases[] = {{"TEXTURE_PELMOR_ROCK", 2048, 22369636, 11}, {"TEXTURE_PELMOR_SAND", 1024, 5592424, 10}};
    for (const Case& c : cases) {
        const TextureEntry& e = readyEntry(cache, c.name, true);
        EXPECT_EQ(e.status, S_OK) << c.name;
        EXPECT_EQ(e.width, c.size);
        EXPECT_EQ(e.height, c.size);
        EXPECT_EQ(e.bytesPerTexel, 4);
        EXPECT_EQ(e.rowPitch, 4 * c.size);
        EXPECT_EQ(e.totalSize, c.totalSize);
        EXPECT_EQ(e.levelWidth[c.lastHalving], 1);
        EXPECT_EQ(e.levelWidth[c.lastHalving - 1], 2);
        ASSERT_NE(e.pixels, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e.pixels) % 256, 0u);
        bool opaque = true;
        // Walks the whole chain, so every mip level, not only level 0, must keep full alpha.
        for (int64_t i = 0; i < e.totalSize / 4; ++i)
            opaque &= (reinterpret_cast<const uint32_t*>(e.pixels)[i] >> 24) == 255;
        EXPECT_TRUE(opaque) << c.name << ": every level keeps alpha 255";
    }
}

TEST(TextureCache, RowOrderFollowsTheTopDownFlag) {
    TextureCache cache;
    const TextureEntry& top = readyEntry(cache, "FIXTURE_ROWS", true);
    const TextureEntry& bottom = readyEntry(cache, "FIXTURE_ROWS", false);
    ASSERT_NE(&top, &bottom) << "each row order is an entry of its own";
    ASSERT_EQ(top.status, S_OK);
    ASSERT_EQ(bottom.status, S_OK);
    ASSERT_EQ(top.width, 2);
    ASSERT_EQ(top.height, 4);
    // Bottom-up storage puts image row r at stored row 3 − r.
    for (int r = 0; r < 4; ++r) {
        // Image row r (from the top) holds (10r+1, 10r+2, 10r+3) in column 0.
        const uint32_t expected = 0xFF000000u | uint32_t(10 * r + 1) << 16 | uint32_t(10 * r + 2) << 8 | uint32_t(10 * r + 3);
        EXPECT_EQ(texel(top, 0, 0, r), expected) << "top-down row " << r;
        EXPECT_EQ(texel(bottom, 0, 0, 3 - r), expected) << "bottom-up row " << 3 - r;
    }
    // The two row orders are cached under separate keys, one of which is the name followed by "
    // top-down".
    EXPECT_EQ(cache.textures.size(), 2u);
    EXPECT_EQ(cache.textures.count("FIXTURE_ROWS top-down"), 1u);
}

TEST(TextureCache, UndecodableResourcesBecomeReadyWithoutPixels) {
    TextureCache cache;
    for (const char* name : {"FIXTURE_EMPTY", "FIXTURE_CORRUPT"}) {
        const TextureEntry& e = readyEntry(cache, name, true);
        EXPECT_TRUE(FAILED(e.status)) << name;
        EXPECT_EQ(e.pixels, nullptr) << name;
        EXPECT_EQ(e.width, 0) << name;
        EXPECT_EQ(e.totalSize, 0) << name;
    }
    // An undecodable resource still answers later lookups with its failure status.
    EXPECT_EQ(readyEntry(cache, "FIXTURE_EMPTY", true).status, E_INVALIDARG);
}

// A missing resource throws on every lookup.
TEST(TextureCache, AMissingResourceFailsEveryTime) {
    TextureCache cache;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            getTexture(cache, "TEXTURE_NOT_THERE", true);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Missing texture resource TEXTURE_NOT_THERE");
        }
    }
}

// A 24-bit BMP of w × h texels, every texel the same grey.
std::vector<uint8_t> greyBmp(int32_t w, int32_t h) {
    // BMP rows are padded to 4 bytes: a width of 1 needs 3 bytes and takes 4, and 16385 needs
    // 49155 and takes 49156.
    const uint32_t rowBytes = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t pixelBytes = rowBytes * uint32_t(h);
    // 54 bytes are the 14-byte file header and the 40-byte info header. Filling with 0x80 makes
    // every texel byte grey, and the header is overwritten below.
    std::vector<uint8_t> bmp(54 + pixelBytes, 0x80);
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp[at + i] = uint8_t(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(2, 54 + pixelBytes, 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    // A positive height marks the rows as bottom-up in BMP.
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // Zeroes compression, image size, resolution and palette counts, which makes this an
    // uncompressed BI_RGB file.
    for (size_t i = 30; i < 54; ++i) bmp[i] = 0;
    return bmp;
}

TEST(TextureCache, ATextureWhoseChainCouldReachTwoGiBFailsToDecode) {
    struct Case { int32_t width, height; bool decodes; };
    // One dimension of 16384 decodes, and 16385 in either dimension fails.
    const Case cases[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    // decodeTexture is called here on the test thread, so COM is initialised the way a decode
    // thread does it. Every successful result, S_FALSE included, is balanced by CoUninitialize
    // below.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // as on a decode thread
    for (const Case& c : cases) {
        TextureEntry entry;
        const int32_t status = decodeTexture(entry, greyBmp(c.width, c.height));
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        if (c.decodes) {
            EXPECT_EQ(status, S_OK) << what;
            EXPECT_EQ(entry.width, c.width) << what;
            EXPECT_NE(entry.pixels, nullptr) << what;
        } else {
            EXPECT_EQ(static_cast<uint32_t>(status), 0x88982F51u) << what << ": image size out of range";
            EXPECT_EQ(entry.pixels, nullptr) << what;
            EXPECT_EQ(entry.width, 0) << what;
            EXPECT_EQ(entry.totalSize, 0) << what;
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

TEST(MipChain, LevelsHalveDownToOneTexel) {
    struct Case { int32_t w, h; int64_t totalSize; std::vector<int64_t> firstOffsets; };
    // 8 × 2 has levels of 64, 16 and 8 bytes, then thirteen 1 × 1 levels of 4 bytes each: 140 in
    // all.
    const Case cases[] = {
        {2048, 2048, 22369636, {0, 16777216, 20971520}},
        {1024, 1024, 5592424, {0, 4194304, 5242880}},
        {8, 2, 140, {0, 64, 80, 88, 92, 96}},
        {1, 1, 64, {0, 4, 8, 12}},
    };
    for (const Case& c : cases) {
        TextureEntry e;
        layOutMipChain(e, c.w, c.h, 4);
        EXPECT_EQ(e.totalSize, c.totalSize) << c.w << "x" << c.h;
        for (size_t L = 0; L < c.firstOffsets.size(); ++L) EXPECT_EQ(e.levelOffset[L], c.firstOffsets[L]) << L;
        // Every chain has sixteen levels, and the last is 1 × 1 whatever the start size.
        EXPECT_EQ(e.levelWidth[15], 1);
        EXPECT_EQ(e.levelHeight[15], 1);
        EXPECT_EQ(e.levelOffset[15] + 4, c.totalSize) << "levels follow each other without gaps";
    }
    TextureEntry e;
    layOutMipChain(e, 8, 2, 4);
    // Each axis halves until it reaches 1 and then stays at 1; the pitch is always width × 4.
    const int32_t widths[] = {8, 4, 2, 1, 1}, heights[] = {2, 1, 1, 1, 1}, pitches[] = {32, 16, 8, 4, 4};
    for (int L = 0; L < 5; ++L) {
        EXPECT_EQ(e.levelWidth[L], widths[L]);
        EXPECT_EQ(e.levelHeight[L], heights[L]);
        EXPECT_EQ(e.levelPitch[L], pitches[L]);
    }
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST(MipChain, DownsamplingAveragesColoursWeightedByAlpha) {
    struct Case {
        const char* name;
        std::vector<uint32_t> src;
        int32_t sw, sh;
        std::vector<uint32_t> dst;
    };
    // In the first case green averages (10 + 20 + 30 + 40) / 4 = 25, and red 0.5 rounds up to 1.
    // In the third, alpha 127.5 rounds to 128, and only the opaque texels give colour.
    const Case cases[] = {
        {"opaque 2x2 mean, halves round up", {argb(255, 0, 10, 1), argb(255, 1, 20, 2), argb(255, 0, 30, 2), argb(255, 1, 40, 2)},
         2, 2, {argb(255, 1, 25, 2)}},
        {"a 4x1 row averages its pairs, each counted twice",
         {argb(255, 10, 0, 0), argb(255, 20, 0, 0), argb(255, 100, 0, 0), argb(255, 201, 0, 0)}, 4, 1,
         {argb(255, 15, 0, 0), argb(255, 151, 0, 0)}},
        {"transparent texels give no colour", {argb(0, 255, 255, 255), argb(255, 40, 80, 120), argb(0, 255, 0, 0), argb(255, 40, 80, 120)},
         2, 2, {argb(128, 40, 80, 120)}},
        {"all transparent is black", {argb(0, 9, 9, 9), argb(0, 9, 9, 9), argb(0, 9, 9, 9), argb(0, 9, 9, 9)}, 2, 2, {0u}},
        {"a 1x1 level repeats its texel", {argb(200, 1, 2, 3)}, 1, 1, {argb(200, 1, 2, 3)}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> src = c.src;
        // The 0xCC fill shows up in the result if any output texel is left unwritten.
        std::vector<uint32_t> dst(c.dst.size(), 0xCCCCCCCCu);
        // The destination halves each axis but never goes below 1, as the chain layout does.
        const int32_t dw = c.sw > 1 ? c.sw / 2 : 1, dh = c.sh > 1 ? c.sh / 2 : 1;
        downsampleMip({src.data(), c.sw, c.sh, 4 * c.sw}, {dst.data(), dw, dh, 4 * dw});
        EXPECT_EQ(dst, c.dst) << c.name;
    }
}

// The engine binds decoded textures to the scene's slots and the zero texel to the rest.
TEST(TextureBinding, TheSceneBindsItsDecodedTextures) {
    stub::reset();
    RenderEngineHandle engine = createRenderEngine();
    FrameRequest r;
    r.sceneSlot = kSceneSlotPelmor;
    r.targetName = "scalar";
    r.width = 32;
    r.height = 32;
    submitFrame(*engine, r);
    waitFrame(*engine);
    r.resolutionX = 20.0f;  // a new resolution binds again, from the cache
    submitFrame(*engine, r);
    waitFrame(*engine);

    const auto& binds = stub::record().binds;
    // Each of the two bindings binds all four slots, and the second one comes from the resolution
    // change, so there are 8 calls. Slots 0 and 1 get the decoded rock and sand chains (2048 × 4 =
    // 8192-byte rows), and slots 2 and 3 get the 1 × 1 zeroTexels.
    ASSERT_EQ(binds.size(), 8u);
    for (int pass = 0; pass < 2; ++pass) {
        const stub::BindCall* b = &binds[4 * pass];
        EXPECT_EQ(b[0].slot, 0);
        EXPECT_EQ(b[0].width, 2048);
        EXPECT_EQ(b[0].rowPitch, 8192);
        EXPECT_EQ(b[1].slot, 1);
        EXPECT_EQ(b[1].width, 1024);
        EXPECT_EQ(b[1].bytesPerTexel, 4);
        for (int slot = 2; slot < 4; ++slot) {
            EXPECT_EQ(b[slot].slot, slot);
            EXPECT_EQ(b[slot].width, 1);
            EXPECT_EQ(b[slot].height, 1);
            EXPECT_EQ(b[slot].rowPitch, 4);
            EXPECT_EQ(b[slot].data, zeroTexels);
        }
    }
    EXPECT_EQ(binds[0].data, binds[4].data) << "the second binding reuses the decoded chain";
}

}  // namespace
