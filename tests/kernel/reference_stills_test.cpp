// Stills of the reference build, compared exactly with committed golden images. The textures are
// committed raw texel fixtures (made by the generator below), so the pictures do not depend on an
// image decoder. Mip chains are built as the engine builds them.
//
// Regenerating: run with ZP_UPDATE_STILLS=1 in the environment; the fixtures and golden images in
// tests/kernel/stills are rewritten. A failing comparison writes <name>.actual.png and
// <name>.diff.png into stills-out/ beside the test program.

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/texture_cache.h"
#include "engine/wic_image.h"
#include "kernel/camera_pose.h"
#include "kernel/frame/frame_constants_build.h"
#include "kernel/kernel_entries.h"
#include "kernel/scalar/scalar_kernel.h"
#include "present/png_writer.h"

#ifndef ZP_STILLS_DIR
#error "The build names the folder of the committed stills."
#endif

namespace {

constexpr int kStillWidth = 256;   // 16 tiles
constexpr int kStillHeight = 144;  // 9 tiles
constexpr int kRockSize = 128;
constexpr int kSandSize = 64;

// Only the exact value "1" switches on regeneration; an unset, empty or other value compares
// against the goldens.
bool updating() {
    const char* v = std::getenv("ZP_UPDATE_STILLS");
    return v && std::strcmp(v, "1") == 0;
}

// ZP_STILLS_DIR is a macro fixed by the build, so fixtures and goldens are read and written in the
// committed folder whatever the working directory.
std::string stillsPath(const std::string& name) {
    return std::string(ZP_STILLS_DIR) + "/" + name;
}

// Widens byte by byte, so only ASCII paths keep their meaning.
std::wstring wide(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// A missing or unreadable file gives an empty vector rather than a failure; callers detect that by
// its size.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Any earlier contents are truncated. The ASSERT returns only from this function, so the calling
// test goes on and the failure is reported with it.
void writeFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// ---- Texel fixtures: tileable integer value noise, no floating point ------------------------

uint32_t latticeHash(uint32_t x, uint32_t y, uint32_t seed) {
    // Mixes the coordinates and seed with unsigned wrap-around multiplication and two xor-shifts;
    // every step is integer, so the fixtures come out the same on any build.
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    return h;
}

// Value noise in [0, 255] with cells of `cell` texels, repeating every `size` texels.
int tileableNoise(int x, int y, int size, int cell, uint32_t seed) {
    // Corner indices are taken modulo cells, so the last cell blends towards lattice point 0 and
    // the texture wraps; size must be a multiple of cell. E.g. size 128, cell 32: cells is 4, and
    // x 100 lies in cell 3, whose right corner is lattice 4 % 4 = 0.
    const int cells = size / cell;
    const int cx = x / cell, cy = y / cell;
    auto corner = [&](int i, int j) {
        // The top byte of the hash gives corner values from 0 to 255.
        return static_cast<int>(latticeHash(static_cast<uint32_t>(i % cells), static_cast<uint32_t>(j % cells), seed) >> 24);
    };
    // An integer smoothstep scaled by 256: t 0 gives 0, 128 gives 128 and 256 gives 256, with zero
    // slope at both ends.
    auto smooth = [](int t) { return (t * t * (768 - 2 * t)) >> 16; };  // t in [0, 256]
    // The position within the cell in 256ths, then smoothed, e.g. x % cell of 8 in a cell of 32
    // gives 64, smoothed to 40.
    const int sx = smooth((x % cell) * 256 / cell), sy = smooth((y % cell) * 256 / cell);
    const int bottom = corner(cx, cy) * (256 - sx) + corner(cx + 1, cy) * sx;
    const int top = corner(cx, cy + 1) * (256 - sx) + corner(cx + 1, cy + 1) * sx;
    // The weights of each axis blend sum to 256, so shifting by 16 brings the result back to
    // 0..255; the largest intermediate, 255·65536, fits an int.
    return (bottom * (256 - sy) + top * sy) >> 16;
}

int octaves(int x, int y, int size, int largestCell, uint32_t seed) {
    int sum = 0, weights = 0;
    // Cells halve from largestCell down to 2 while the weights halve from 128, e.g. largestCell 32
    // gives cells 32, 16, 8, 4, 2 with weights summing to 248; dividing by that sum keeps the
    // result in 0..255. Adding the cell size gives each octave its own seed.
    for (int cell = largestCell, w = 128; cell >= 2; cell /= 2, w /= 2) {
        sum += w * tileableNoise(x, y, size, cell, seed + static_cast<uint32_t>(cell));
        weights += w;
    }
    return sum / weights;
}

uint32_t bgra(int r, int g, int b) {
    // Channels are clamped to 0..255 and packed with opaque alpha and red in bits 16..23, so the
    // little-endian bytes read blue, green, red, alpha.
    auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// Grey-brown stone with darker seams.
std::vector<uint32_t> makeRockTexels() {
    std::vector<uint32_t> t(kRockSize * kRockSize);
    for (int y = 0; y < kRockSize; ++y)
        for (int x = 0; x < kRockSize; ++x) {
            const int n = octaves(x, y, kRockSize, 32, 11);
            // A seam forms where the second noise passes near its middle value 128: a distance
            // below 10 darkens every channel by up to 90 (seam 0 gives 90, seam 9 gives 9).
            const int seam = std::abs(octaves(x, y, kRockSize, 16, 23) - 128);
            const int dark = seam < 10 ? (10 - seam) * 9 : 0;
            // A coarse tone of −128..127, divided by 8, raises red and lowers blue by up to 16, or
            // the reverse.
            const int tone = tileableNoise(x, y, kRockSize, 64, 5) - 128;
            t[y * kRockSize + x] = bgra(40 + n * 3 / 5 - dark + tone / 8, 36 + n * 11 / 20 - dark, 32 + n / 2 - dark - tone / 8);
        }
    return t;
}

// Fine pale sand with grains.
std::vector<uint32_t> makeSandTexels() {
    std::vector<uint32_t> t(kSandSize * kSandSize);
    for (int y = 0; y < kSandSize; ++y)
        for (int x = 0; x < kSandSize; ++x) {
            const int n = octaves(x, y, kSandSize, 16, 31) - 128;
            // The top five hash bits give each texel a grain of −16..15, added to all three
            // channels so it changes brightness, not hue.
            const int grain = static_cast<int>(latticeHash(x, y, 77) >> 27) - 16;
            t[y * kSandSize + x] = bgra(200 + n / 4 + grain, 178 + n / 4 + grain, 134 + n / 5 + grain);
        }
    return t;
}

const char* const kRockFixture = "rock_128.bgra";
const char* const kSandFixture = "sand_64.bgra";

// The file is accepted only at exactly size²·4 bytes; otherwise the result is bytes/4 zero texels
// (none if the file is missing), which FixturesAreTheGeneratorsOutput reports as a mismatch.
std::vector<uint32_t> loadFixture(const char* name, int size) {
    const std::vector<uint8_t> bytes = readFile(stillsPath(name));
    std::vector<uint32_t> texels(bytes.size() / 4);
    if (bytes.size() == static_cast<size_t>(size) * size * 4) std::memcpy(texels.data(), bytes.data(), bytes.size());
    return texels;
}

// A chain laid out and reduced as the engine's texture cache does it.
std::unique_ptr<TextureEntry> mipChain(const std::vector<uint32_t>& level0, int size) {
    auto e = std::make_unique<TextureEntry>();
    // layOutMipChain fills the level offsets, sizes, pitches and totalSize used below; the
    // remaining fields describe a square, tightly packed texture of 4-byte texels.
    layOutMipChain(*e, size, size, 4);
    e->width = e->height = size;
    e->rowPitch = 4 * size;
    e->bytesPerTexel = 4;
    e->pixels = static_cast<uint8_t*>(_aligned_malloc(static_cast<size_t>(e->totalSize), 256));
    // Level 0 takes the fixture as it is; level0 must hold size² texels.
    std::memcpy(e->pixels, level0.data(), level0.size() * 4);
    // Each level is reduced from the one built just before it, so they must be built in increasing
    // order; FixturesBindAsPackedPowerOfTwoChains checks that level 1 averages the 2×2 level-0
    // texels it covers.
    for (int L = 1; L < kMipLevelCount; ++L) {
        const MipLevelView src{reinterpret_cast<uint32_t*>(e->pixels + e->levelOffset[L - 1]), e->levelWidth[L - 1],
                               e->levelHeight[L - 1], e->levelPitch[L - 1]};
        const MipLevelView dst{reinterpret_cast<uint32_t*>(e->pixels + e->levelOffset[L]), e->levelWidth[L],
                               e->levelHeight[L], e->levelPitch[L]};
        downsampleMip(src, dst);
    }
    return e;
}

// ---- Images ---------------------------------------------------------------------------------

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // top row first
};

// A missing or undecodable file gives an empty image; if copying fails, the size is kept but the
// pixels are emptied, so the comparison fails on the pixels.
Image readPng(const std::string& path) {
    Image img;
    const std::vector<uint8_t> bytes = readFile(path);
    if (bytes.empty()) return img;
    DecodedImage d = decodeImageFromMemory(bytes.data(), bytes.size());
    if (FAILED(d.status)) return img;
    img.width = d.width;
    img.height = d.height;
    img.pixels.resize(static_cast<size_t>(d.width) * d.height);
    // A null rectangle copies the whole picture, as tightly packed 4-byte rows with the top row
    // first.
    if (FAILED(d.source->CopyPixels(nullptr, 4 * d.width, static_cast<UINT>(img.pixels.size() * 4),
                                    reinterpret_cast<BYTE*>(img.pixels.data()))))
        img.pixels.clear();
    return img;
}

void savePng(const std::string& path, const Image& img) {
    // Rows are written tightly packed at 4 bytes per pixel, top row first.
    writePng(wide(path), img.pixels.data(), img.width, img.height, 4 * img.width);
}

// Matching pixels as a dim grey of the golden, differing ones in red by the size of the difference.
Image diffImage(const Image& golden, const Image& actual, long* differing) {
    // The diff always takes the actual picture's size; pixels past the end of the golden are read
    // as 0.
    Image d{actual.width, actual.height, std::vector<uint32_t>(actual.pixels.size())};
    *differing = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        const uint32_t a = actual.pixels[i], g = i < golden.pixels.size() ? golden.pixels[i] : 0u;
        int largest = 0;
        // The largest difference over blue, green and red; alpha is ignored.
        for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((g >> shift) & 0xFF)));
        // A size mismatch marks every pixel as differing, even where the colours agree.
        if ((a & 0xFFFFFFu) == (g & 0xFFFFFFu) && golden.width == actual.width && golden.height == actual.height) {
            // A quarter of the golden's mean channel value, e.g. 0x40, 0x60 and 0x80 sum to 288,
            // giving grey 24.
            const uint32_t grey = (((g >> 16) & 0xFF) + ((g >> 8) & 0xFF) + (g & 0xFF)) / 12;
            d.pixels[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        } else {
            ++*differing;
            // Red runs from 128 for a difference of 1 to 255 for a difference of 255, so even the
            // smallest difference stands out against the grey, which never exceeds 63.
            d.pixels[i] = 0xFF000000u | static_cast<uint32_t>(std::max(largest, 1) * 127 / 255 + 128) << 16;
        }
    }
    return d;
}

// Compares with the golden, writing the actual picture and the difference on a mismatch.
::testing::AssertionResult matchesGolden(const std::string& name, const Image& actual, const std::string& goldenPath,
                                         const std::string& outFolder) {
    const Image golden = readPng(goldenPath);
    // Whole 32-bit pixels are compared here, alpha included, while diffImage counts only colour
    // differences.
    if (golden.pixels == actual.pixels && golden.width == actual.width && golden.height == actual.height)
        return ::testing::AssertionSuccess();
    // A relative path; the result is ignored, so a folder that already exists does not matter.
    CreateDirectoryA(outFolder.c_str(), nullptr);
    long differing = 0;
    const Image diff = diffImage(golden, actual, &differing);
    const std::string base = outFolder + "/" + name;
    savePng(base + ".actual.png", actual);
    savePng(base + ".diff.png", diff);
    return ::testing::AssertionFailure() << name << ": " << differing << " of " << actual.pixels.size()
                                         << " pixels differ from " << goldenPath << " (golden " << golden.width
                                         << "x" << golden.height << "); see " << base << ".diff.png";
}

// ---- The stills ------------------------------------------------------------------------------

CameraPose lookAt(float px, float py, float pz, float tx, float ty, float tz) {
    CameraPose c{};
    // Forward runs from the position to the target, normalised; the two points must differ.
    float f[3] = {tx - px, ty - py, tz - pz};
    const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (float& v : f) v /= fl;
    float r[3] = {f[2], 0.0f, -f[0]};  // (0, 1, 0) × forward
    // The right vector lies in the horizontal plane, so forward must not be vertical, or rl is
    // zero.
    const float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    for (float& v : r) v /= rl;
    // Up is forward × right, of unit length because the two are perpendicular unit vectors, and
    // for a level camera it points up, e.g. forward (0, 0, 1) and right (1, 0, 0) give (0, 1, 0).
    const float u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
    for (int i = 0; i < 3; ++i) {
        c.position[i] = (i == 0 ? px : i == 1 ? py : pz);
        c.forward[i] = f[i];
        c.right[i] = r[i];
        c.up[i] = u[i];
    }
    return c;
}

float valleyCentreX(float z) {
    // The valley's centre line as a sine of z with amplitude 8; the posed stills place their
    // cameras relative to it at z 300 and 450.
    return 8.0f * std::sin(0.075f * z);
}

struct Still {
    const char* name;
    float time;
    // When false, render passes no pose and the kernel's own camera is used.
    bool posed;
    CameraPose pose;
};

// The sun rises from the −z horizon 2.5 s into its 180 s orbit and stands highest at 47.5 s.
std::vector<Still> stills() {
    // Camera positions and targets are offsets from the valley centre at these depths, so they
    // follow the valley's bend.
    const float c300 = valleyCentreX(300.0f), c450 = valleyCentreX(450.0f);
    return {
        {"noon", 47.5f, false, {}},
        {"dawn", 8.0f, false, {}},
        {"dusk", 87.0f, false, {}},
        {"check_time_30", 30.0f, false, {}},
        // From the shelf out over the open sea.
        {"across_the_sea", 40.0f, true, lookAt(c300 + 26.0f, 1.5f, 300.0f, c300 + 80.0f, -1.0f, 330.0f)},
        // Over the sea towards the moon, low in the +z sky before dawn.
        {"night_moon", 170.0f, true, lookAt(c300 + 26.0f, 1.5f, 300.0f, c300 + 26.24f, 1.72f, 300.91f)},
        // From the water back onto the sand below the wall.
        {"beach", 40.0f, true, lookAt(c450 + 36.0f, 0.3f, 445.0f, c450 + 21.0f, -2.3f, 452.0f)},
        // A wall of the valley from under two units away.
        {"rock_close_up", 40.0f, true, lookAt(4.55f, 3.14f, 190.85f, 0.0f, 2.2f, 192.0f)},
    };
}

class ReferenceStills : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // COM is initialised once for the suite, before any PNG is decoded or written.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // Fixtures are regenerated before any test loads them, so in update mode the fixture test
        // and the stills use the new texels.
        if (updating()) {
            const std::vector<uint32_t> rock = makeRockTexels(), sand = makeSandTexels();
            writeFile(stillsPath(kRockFixture), rock.data(), rock.size() * 4);
            writeFile(stillsPath(kSandFixture), sand.data(), sand.size() * 4);
        }
    }

    // Binds the fixtures as the engine binds the scene's textures, the 1×1 zero texel elsewhere.
    void bindFixtures() {
        // The chains are kept in members because the bound slots point into their pixels; they
        // must outlive every render.
        rock_ = mipChain(loadFixture(kRockFixture, kRockSize), kRockSize);
        sand_ = mipChain(loadFixture(kSandFixture, kSandSize), kSandSize);
        zp_kernel_scalar::bindTexture(0, kRockSize, kRockSize, 4, 4 * kRockSize, rock_->pixels);
        zp_kernel_scalar::bindTexture(1, kSandSize, kSandSize, 4, 4 * kSandSize, sand_->pixels);
        // Slots 2 and 3 point at the zeroTexel_ member, which must likewise stay alive while
        // anything renders.
        for (int slot : {2, 3}) zp_kernel_scalar::bindTexture(slot, 1, 1, 4, 4, &zeroTexel_);
    }

    static Image render(const Still& s) {
        // Uniforms are set for the still's size before any tile is drawn.
        zp_kernel_scalar::setUniforms(static_cast<float>(kStillWidth), static_cast<float>(kStillHeight));
        std::vector<uint32_t> frame(kStillWidth * kStillHeight);
        // Both sizes are whole multiples of 16, so 16×9 tiles cover the frame with no partial
        // tiles; each tile gets its row-major index.
        const int tilesX = kStillWidth / 16, tilesY = kStillHeight / 16;
        for (int ty = 0; ty < tilesY; ++ty)
            for (int tx = 0; tx < tilesX; ++tx)
                zp_kernel_scalar::renderTile(16, ty * tilesX + tx, tx, ty, kStillWidth, kStillHeight, kStillWidth * 4,
                                             frame.data(), s.time, 0, s.posed ? &s.pose : nullptr);
        // The frame is copied into an Image with the top row first, as the PNG functions expect.
        Image img{kStillWidth, kStillHeight, std::vector<uint32_t>(frame.size())};
        for (int y = 0; y < kStillHeight; ++y)  // frame rows count from the bottom
            std::memcpy(&img.pixels[y * kStillWidth], &frame[(kStillHeight - 1 - y) * kStillWidth], kStillWidth * 4);
        return img;
    }

    std::unique_ptr<TextureEntry> rock_, sand_;
    uint32_t zeroTexel_ = 0;
};

TEST_F(ReferenceStills, FixturesAreTheGeneratorsOutput) {
    // Fails if the committed fixtures no longer equal what the generator produces.
    EXPECT_EQ(loadFixture(kRockFixture, kRockSize), makeRockTexels());
    EXPECT_EQ(loadFixture(kSandFixture, kSandSize), makeSandTexels());
}

TEST_F(ReferenceStills, FixturesBindAsPackedPowerOfTwoChains) {
    bindFixtures();
    const TextureSlot& rock = zp_kernel_scalar::textureSlots[0];
    EXPECT_TRUE(zp_kernel_scalar::isPackedPowerOfTwoChain(rock));
    EXPECT_TRUE(zp_kernel_scalar::isPackedPowerOfTwoChain(zp_kernel_scalar::textureSlots[1]));
    // 128 halved seven times is 1, so level 7 is the 1×1 top of the rock chain.
    EXPECT_EQ(rock.levelWidth[7], 1);
    // Level 1 starts right after the 4·128·128 = 65536 bytes of level 0, with no padding between
    // them.
    EXPECT_EQ(rock.levelOffset[1], 4 * kRockSize * kRockSize);
    // Level 1 texel (0, 0) is the average of the four level-0 texels it covers.
    const uint32_t* l1 = reinterpret_cast<const uint32_t*>(rock.levelData[1]);
    const uint32_t* l0 = reinterpret_cast<const uint32_t*>(rock.levelData[0]);
    const int r = ((l0[0] >> 16 & 0xFF) + (l0[1] >> 16 & 0xFF) + (l0[kRockSize] >> 16 & 0xFF) +
                   (l0[kRockSize + 1] >> 16 & 0xFF)) / 4;
    // A tolerance of 1 allows for rounding in the reduction.
    EXPECT_NEAR(static_cast<int>(l1[0] >> 16 & 0xFF), r, 1);
}

TEST_F(ReferenceStills, MismatchWritesTheDifference) {
    // Eight pixels of one colour; pixel 5 then differs by 1 in blue, the smallest possible
    // difference.
    Image golden{4, 2, std::vector<uint32_t>(8, 0xFF406080u)};
    Image actual = golden;
    actual.pixels[5] = 0xFF406081u;
    const std::string goldenPath = "stills-out-selftest-golden.png";
    savePng(goldenPath, golden);
    // The first call matches and writes nothing; the second writes the actual and diff pictures
    // that are read back below.
    EXPECT_TRUE(matchesGolden("selftest", golden, goldenPath, "stills-out"));
    EXPECT_FALSE(matchesGolden("selftest", actual, goldenPath, "stills-out"));
    const Image diff = readPng("stills-out/selftest.diff.png");
    ASSERT_EQ(diff.pixels.size(), 8u);
    // Only pixel 5 has red of 128 or more: it gets exactly 128, while the matching pixels are grey
    // 24.
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ((diff.pixels[i] >> 16 & 0xFF) >= 128, i == 5) << i;
    EXPECT_EQ(readPng("stills-out/selftest.actual.png").pixels, actual.pixels);
    // Only the golden is removed; the pictures in stills-out stay.
    DeleteFileA(goldenPath.c_str());
}

TEST_F(ReferenceStills, MatchTheGoldens) {
    bindFixtures();
    for (const Still& s : stills()) {
        const Image img = render(s);
        const std::string golden = stillsPath(std::string(s.name) + ".png");
        // In update mode each golden is overwritten with the new render and not compared, so the
        // test passes then.
        if (updating()) {
            savePng(golden, img);
            continue;
        }
        EXPECT_TRUE(matchesGolden(s.name, img, golden, "stills-out"));
    }
}

}  // namespace
