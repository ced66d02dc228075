/*
 * Checks the render engine against the stub compiled targets. Each test sends FrameRequests
 * through submitFrame and waitFrame, then reads the global stub Record to see which entry points
 * ran, what uniforms were set and which pixels were painted. The fixture resets that shared record
 * and creates a new engine for every test. Requests start from scene 3 on the "scalar" target.
 * waitFrame needs a frame in flight, and at most two frames may be in flight at once, so every
 * test keeps submit and wait in that order.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/cpu_features.h"
#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "tests/engine/stub_targets.h"

namespace {

constexpr int32_t kNoTextureScene = 3;  // rendered by the stand-ins, names no texture, has no camera

class RenderEngineTest : public ::testing::Test {
protected:
    // The stub Record is one global shared by every engine, so it is cleared before each test
    // creates its engine, or counts from the last test would leak in.
    void SetUp() override {
        stub::reset();
        engine = createRenderEngine();
    }
    // The gate is cleared first because gated tiles spin in paintTile; draining frames while it
    // stays set would block forever. The loop then finishes up to two frames still in flight.
    void TearDown() override {
        stub::record().gate = false;
        while (engine && engine->inFlight > 0) waitFrame(*engine);
    }

    // The default 64 × 48 pads to nothing and gives 4 × 3 = 12 tiles of 16 × 16, so rows are 256
    // bytes.
    static FrameRequest request(int32_t width = 64, int32_t height = 48) {
        FrameRequest r;
        r.sceneSlot = kNoTextureScene;
        r.targetName = "scalar";
        r.width = width;
        r.height = height;
        return r;
    }

    FrameResult render(const FrameRequest& r) {
        submitFrame(*engine, r);
        return waitFrame(*engine);
    }

    // rowPitch counts bytes, so the row start is found on a byte pointer before indexing texels.
    // The product is widened to 64 bits so a tall frame with a wide pitch cannot overflow.
    static uint32_t pixelAt(const FrameResult& f, int x, int y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(f.pixels) +
                                                 static_cast<int64_t>(y) * f.rowPitch)[x];
    }

    // Polls once per millisecond and fails the test if the condition is still false after 20
    // seconds.
    static void waitUntil(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "condition never came true";
            Sleep(1);
        }
    }

    // Tests may reset and recreate this handle, which is why TearDown checks it before draining.
    RenderEngineHandle engine;
};

// The exception's exact type and message, or a description of what happened instead.
template <class Call>
std::string failureOf(Call&& call) {
    // typeid on the caught reference yields the thrown object's dynamic type, so out_of_range and
    // invalid_argument stay distinct though both are caught as std::exception.
    try {
        call();
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
    return "no exception";
}

// Builds the same "type: message" string from the static type, so it compares equal to what
// failureOf reports for an exception of exactly E.
template <class E>
std::string expected(const char* message) {
    return std::string(typeid(E).name()) + ": " + message;
}

// Each case changes one or two fields of a valid request. After every rejection, inFlight must
// still be 0, so validation throws before a frame is counted.
TEST_F(RenderEngineTest, EachInvalidRequestFailsWithItsMessage) {
    const int processorLevel = processorTargetLevel();
    // 256 texels is 1024 bytes, far below the 48 × 256 bytes a 64 × 48 frame needs; only the pitch
    // and size fields decide which check fails.
    uint32_t smallBuffer[64 * 4];
    struct Case {
        const char* name;
        std::function<void(FrameRequest&)> change;
        std::string failure;
    };
    // Pitch 252 is one texel short of a 64-wide row. Pitch 512 needs 48 × 512 bytes, twice the
    // given size. Pitch 4 fails the row check before the size check. The combined cases fix the
    // check order: scene, then target name, then dimensions, then repeats, with a left-out scene
    // before any buffer check.
    const Case cases[] = {
        {"scene 20", [](FrameRequest& r) { r.sceneSlot = 20; }, expected<std::out_of_range>("Unknown scene")},
        {"scene -1", [](FrameRequest& r) { r.sceneSlot = -1; }, expected<std::out_of_range>("Unknown scene")},
        {"unknown name", [](FrameRequest& r) { r.targetName = "avx1024"; },
         expected<std::invalid_argument>("Unknown compiled target")},
        {"negative level", [](FrameRequest& r) { r.targetName = nullptr; r.instructionSetLevel = -1; },
         expected<std::invalid_argument>("This processor does not support the requested instruction set")},
        {"level above the processor",
         [=](FrameRequest& r) { r.targetName = nullptr; r.instructionSetLevel = std::min(processorLevel, 5) + 1; },
         expected<std::invalid_argument>("This processor does not support the requested instruction set")},
        {"width 0", [](FrameRequest& r) { r.width = 0; }, expected<std::invalid_argument>("Frame dimensions must be 1..16384")},
        {"width 16385", [](FrameRequest& r) { r.width = 16385; }, expected<std::invalid_argument>("Frame dimensions must be 1..16384")},
        {"height 0", [](FrameRequest& r) { r.height = 0; }, expected<std::invalid_argument>("Frame dimensions must be 1..16384")},
        {"height 16385", [](FrameRequest& r) { r.height = 16385; }, expected<std::invalid_argument>("Frame dimensions must be 1..16384")},
        {"repeats 0", [](FrameRequest& r) { r.repeats = 0; }, expected<std::invalid_argument>("A frame renders at least once")},
        {"scene left out", [](FrameRequest& r) { r.sceneSlot = 5; },
         expected<std::invalid_argument>("This build leaves the scene out")},
        {"override without a scene camera",
         [](FrameRequest& r) { static const CameraPose pose = stub::flightPose(1.0f); r.cameraOverride = &pose; },
         expected<std::invalid_argument>("The scene has no camera to replace")},
        {"short caller rows", [&](FrameRequest& r) { r.frameBuffer = smallBuffer; r.frameBufferPitch = 4 * 63; },
         expected<std::invalid_argument>("A frame buffer's rows are too short")},
        // 64 × 48 needs 48 rows of 256 bytes.
        {"caller buffer without a size",
         [&](FrameRequest& r) { r.frameBuffer = smallBuffer; r.frameBufferPitch = 256; },
         expected<std::invalid_argument>("A frame buffer holds too few rows")},
        {"caller buffer a byte short",
         [&](FrameRequest& r) { r.frameBuffer = smallBuffer; r.frameBufferPitch = 256; r.frameBufferSize = 48 * 256 - 1; },
         expected<std::invalid_argument>("A frame buffer holds too few rows")},
        {"caller buffer for wider rows",
         [&](FrameRequest& r) { r.frameBuffer = smallBuffer; r.frameBufferPitch = 512; r.frameBufferSize = 48 * 256; },
         expected<std::invalid_argument>("A frame buffer holds too few rows")},
        {"short rows and too small", [&](FrameRequest& r) { r.frameBuffer = smallBuffer; r.frameBufferPitch = 4; },
         expected<std::invalid_argument>("A frame buffer's rows are too short")},
        {"too many items", [](FrameRequest& r) { r.repeats = 0x40000000; },
         expected<std::invalid_argument>("Too many repeats for one job")},
        // The first failing check wins.
        {"bad scene and width", [](FrameRequest& r) { r.sceneSlot = 20; r.width = 0; },
         expected<std::out_of_range>("Unknown scene")},
        {"bad name and width", [](FrameRequest& r) { r.targetName = "x"; r.width = 0; },
         expected<std::invalid_argument>("Unknown compiled target")},
        {"bad width and repeats", [](FrameRequest& r) { r.width = 0; r.repeats = 0; },
         expected<std::invalid_argument>("Frame dimensions must be 1..16384")},
        {"left out and short rows", [&](FrameRequest& r) { r.sceneSlot = 7; r.frameBuffer = smallBuffer; },
         expected<std::invalid_argument>("This build leaves the scene out")},
    };
    // Every case starts from a fresh default request, so one case's change never carries into the
    // next.
    for (const Case& c : cases) {
        FrameRequest r = request();
        c.change(r);
        EXPECT_EQ(failureOf([&] { submitFrame(*engine, r); }), c.failure) << c.name;
        EXPECT_EQ(engine->inFlight, 0) << c.name;
    }
    // A failed request leaves the engine usable.
    const FrameResult ok = render(request());
    EXPECT_EQ(ok.width, 64);
}

// A third submit is refused even for a request that would fail validation, so the in-flight limit
// is checked before the request is looked at. TearDown later waits for the two frames left in
// flight.
TEST_F(RenderEngineTest, FrameCallsOutOfOrderFail) {
    EXPECT_EQ(failureOf([&] { waitFrame(*engine); }), expected<std::logic_error>("No frame is in flight"));
    submitFrame(*engine, request());
    submitFrame(*engine, request());
    FrameRequest invalid = request();
    invalid.sceneSlot = 20;
    invalid.width = 0;
    EXPECT_EQ(failureOf([&] { submitFrame(*engine, invalid); }),
              expected<std::logic_error>("Two frames are already in flight"));
    EXPECT_EQ(engine->inFlight, 2);
}

// With no name, levels 0 to 4 choose the target of the same index, and level 5 chooses the target
// at processorTargetLevel itself, which may be any of the three AVX-512 builds.
TEST_F(RenderEngineTest, LevelsAndNamesChooseTheirRecord) {
    const int processorLevel = processorTargetLevel();
    for (int level = 0; level <= std::min(processorLevel, 5); ++level) {
        // The record is cleared per level, and a 16 × 16 frame is one tile, so exactly one call is
        // expected on the chosen target.
        stub::reset();
        FrameRequest r = request(16, 16);
        r.targetName = nullptr;
        r.instructionSetLevel = level;
        render(r);
        const int target = level == 5 ? processorLevel : level;
        EXPECT_EQ(stub::record().tileCalls[target].load(), 1) << "level " << level;
    }
    // On a processor below level 5, asking for the AVX-512 level fails rather than falling back.
    if (processorLevel < 5) {
        FrameRequest r = request();
        r.targetName = nullptr;
        r.instructionSetLevel = 5;
        EXPECT_EQ(failureOf([&] { submitFrame(*engine, r); }),
                  expected<std::invalid_argument>("This processor does not support the requested instruction set"));
    }
    // A name overrides the level, so the -7 level is never checked. Targets above the processor's
    // level are refused unless allowUnsupported is set.
    for (int t = 0; t < kTargetCount; ++t) {
        stub::reset();
        FrameRequest r = request(16, 16);
        r.targetName = TargetNames[t];
        r.instructionSetLevel = -7;  // not looked at with a name
        if (t <= processorLevel) {
            render(r);
        } else {
            EXPECT_EQ(failureOf([&] { submitFrame(*engine, r); }),
                      expected<std::invalid_argument>("This processor does not support the requested instruction set"))
                << TargetNames[t];
            r.allowUnsupported = true;  // the stand-ins run anywhere
            render(r);
        }
        EXPECT_EQ(stub::record().tileCalls[t].load(), 1) << TargetNames[t];
    }
}

// 100 × 37 pads to 112 × 48, which is 7 × 3 = 21 tiles and a 448-byte pitch. With no resolution
// given, the padded size becomes the bound resolution. pixelCount counts padded pixels, 256 per
// tile.
TEST_F(RenderEngineTest, FramesArePaddedToWholeTiles) {
    struct Case { int32_t width, height, pitch, tiles; float resX, resY; };
    const Case cases[] = {
        {1, 1, 64, 1, 16.0f, 16.0f},
        {100, 37, 448, 21, 112.0f, 48.0f},
        {16, 16, 64, 1, 16.0f, 16.0f},
        {16384, 16, 65536, 1024, 16384.0f, 16.0f},
    };
    for (const Case& c : cases) {
        stub::reset();
        const FrameResult f = render(request(c.width, c.height));
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.rowPitch, c.pitch) << c.width;
        EXPECT_EQ(f.pixelCount, int64_t{c.tiles} * 256) << c.width;
        ASSERT_FALSE(stub::record().uniforms.empty());
        EXPECT_EQ(stub::record().uniforms.back().x, c.resX);
        EXPECT_EQ(stub::record().uniforms.back().y, c.resY);
        // The top-right padded pixel belongs to the last tile.
        const int32_t tilesAcross = c.pitch / 64;
        const int32_t last = f.pixelCount / 256 - 1;
        // The last texel of the last padded row must carry the colour of the tile whose index is
        // last, with its column and row taken from that index.
        EXPECT_EQ(pixelAt(f, c.pitch / 4 - 1, (c.height + 15) / 16 * 16 - 1),
                  stub::tileColour(0, false, last % tilesAcross, last / tilesAcross, 0.0f, nullptr));
    }
}

// Zero, negative and NaN values all fall back to the padded size, 112 × 48 for a 100 × 40 frame.
// Only positive values are bound as given.
TEST_F(RenderEngineTest, ResolutionComesFromTheRequestWhenPositive) {
    struct Case { float x, y; float boundX, boundY; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{0.0f, 0.0f, 112.0f, 48.0f}, {50.0f, 20.5f, 50.0f, 20.5f}, {-3.0f, nan, 112.0f, 48.0f}};
    for (const Case& c : cases) {
        stub::reset();
        FrameRequest r = request(100, 40);
        r.resolutionX = c.x;
        r.resolutionY = c.y;
        // Uniforms were just cleared, so this always sets time 1.0.
        r.time = 1.0 + stub::record().uniforms.size();
        render(r);
        // One engine serves all three cases, but the resolution changes from case to case (112,
        // 50, 112), so each render rebinds exactly once.
        ASSERT_EQ(stub::record().uniforms.size(), 1u);
        EXPECT_EQ(stub::record().uniforms[0].x, c.boundX);
        EXPECT_EQ(stub::record().uniforms[0].y, c.boundY);
    }
}

// 48 × 32 is 3 × 2 tiles, numbered row by row. Subsets 0, 1 and negative render every tile. The
// buffer starts zeroed, so unselected tiles read 0, and pixelCount counts only rendered tiles.
TEST_F(RenderEngineTest, TileSubsetsSelectByRowAndColumn) {
    struct Case { int32_t subset; std::vector<int> rendered; };
    const Case cases[] = {
        {2, {0, 2, 4}},           // 3×2 tiles: row 0 columns 0 and 2, row 1 column 1
        {3, {0, 4}},              // row 0 column 0; row 1 column 1 (5 + 1 = 6), tile 4
        {0, {0, 1, 2, 3, 4, 5}},
        {1, {0, 1, 2, 3, 4, 5}},
        {-3, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        stub::reset();
        uint32_t buffer[48 * 32] = {};
        FrameRequest r = request(48, 32);
        r.tileSubset = c.subset;
        r.frameBuffer = buffer;
        r.frameBufferPitch = 48 * 4;
        r.frameBufferSize = sizeof buffer;
        const FrameResult f = render(r);
        EXPECT_EQ(f.pixelCount, static_cast<int64_t>(c.rendered.size()) * 256) << c.subset;
        for (int tile = 0; tile < 6; ++tile) {
            const bool selected = std::find(c.rendered.begin(), c.rendered.end(), tile) != c.rendered.end();
            EXPECT_EQ(stub::record().tileHits[tile].load(), selected ? 1 : 0) << "subset " << c.subset << " tile " << tile;
            // Samples an inner texel of each tile, at offset (5, 9), so a neighbouring tile's
            // paint cannot be mistaken for it.
            const uint32_t painted = pixelAt(f, (tile % 3) * 16 + 5, (tile / 3) * 16 + 9);
            EXPECT_EQ(painted, selected ? stub::tileColour(0, false, tile % 3, tile / 3, 0.0f, nullptr) : 0u);
        }
    }
}

// 160 × 16 is 10 tiles; 3 repeats give 30 tile renders, and pixelCount counts each one: 30 × 256 =
// 7680.
TEST_F(RenderEngineTest, RepeatsRenderEveryTileAgain) {
    const FrameResult f = [&] {
        FrameRequest r = request(160, 16);
        r.repeats = 3;
        return render(r);
    }();
    EXPECT_EQ(f.pixelCount, 7680);
    for (int tile = 0; tile < 10; ++tile) EXPECT_EQ(stub::record().tileHits[tile].load(), 3) << tile;
}

TEST_F(RenderEngineTest, CallerBufferAndCameraCopyAreUsed) {
    // The buffer is 40 texels wide, wider than the 32 padded texels, so texel 35 of row 0 lies
    // outside the frame.
    std::vector<uint32_t> buffer(40 * 32, 0xDEADBEEFu);  // 20 × 20 pads to 32 rows
    CameraPose pose = stub::flightPose(2.0f);
    pose.position[0] = 3.0f;
    FrameRequest r = request(20, 20);
    r.sceneSlot = kSceneSlotPelmor;  // has a camera
    r.frameBuffer = buffer.data();
    r.frameBufferPitch = 40 * 4;
    r.frameBufferSize = static_cast<int64_t>(buffer.size() * sizeof(uint32_t));
    r.cameraOverride = &pose;
    r.time = 7.5;
    // The gate keeps tiles from painting until the caller's pose has been changed, so the pixels
    // show whether the engine painted with its own copy of the pose.
    stub::record().gate = true;
    submitFrame(*engine, r);
    pose.position[0] = 99.0f;  // the engine keeps its own copy
    stub::record().gate = false;
    const FrameResult f = waitFrame(*engine);
    EXPECT_EQ(f.pixels, buffer.data());
    EXPECT_EQ(f.rowPitch, 160);
    CameraPose original = pose;
    original.position[0] = 3.0f;
    // Texel (17, 17) is in tile (1, 1); its colour must come from position 3, the value at submit
    // time, not 99.
    EXPECT_EQ(pixelAt(f, 17, 17), stub::tileColour(0, false, 1, 1, 7.5f, &original));
    EXPECT_EQ(buffer[35], 0xDEADBEEFu) << "pixels right of the padded frame stay untouched";
}

// 32 × 16 is two tiles, both sent through the adaptive entry; the adaptive colour adds 8 to the
// top byte.
TEST_F(RenderEngineTest, AdaptiveRequestsUseTheAdaptiveEntry) {
    FrameRequest r = request(32, 16);
    r.adaptive = true;
    const FrameResult f = render(r);
    EXPECT_EQ(stub::record().adaptiveCalls[0].load(), 2);
    EXPECT_EQ(stub::record().tileCalls[0].load(), 0);
    EXPECT_EQ(pixelAt(f, 20, 3), stub::tileColour(0, true, 1, 0, 0.0f, nullptr));
}

// Only the target, the scene or the resolution triggers a new setUniforms call.
TEST_F(RenderEngineTest, BindingIsRedoneOnlyWhenTargetSceneOrResolutionChange) {
    FrameRequest r = request(64, 48);
    render(r);
    r.time = 3.0;
    r.frameNumber = 9;
    render(r);
    EXPECT_EQ(stub::record().uniforms.size(), 1u) << "time and frame number alone do not rebind";

    // A new resolution rebinds, but only after the frame in flight has finished.
    stub::record().tileDelayMs = 20;
    // Tiles now take 20 ms each, so the first frame is still running when the second is submitted.
    submitFrame(*engine, r);
    r.resolutionY = 77.0f;
    submitFrame(*engine, r);
    // The rebind happens inside submitFrame, and tilesUnfinished of 0 shows it waited until the
    // earlier frame's tiles had all finished.
    ASSERT_EQ(stub::record().uniforms.size(), 2u);
    EXPECT_EQ(stub::record().uniforms[1].y, 77.0f);
    EXPECT_EQ(stub::record().uniforms[1].tilesUnfinished, 0);
    waitFrame(*engine);
    waitFrame(*engine);
    stub::record().tileDelayMs = 0;

    // A different target rebinds through that target's own record, index 1.
    r.targetName = "sse2";
    render(r);
    ASSERT_EQ(stub::record().uniforms.size(), 3u);
    EXPECT_EQ(stub::record().uniforms[2].target, 1);
}

// Binding state belongs to the engine; a new engine binds again even for the same request.
TEST_F(RenderEngineTest, ANewEngineBindsAgain) {
    render(request());
    engine.reset();
    engine = createRenderEngine();
    render(request());
    EXPECT_EQ(stub::record().uniforms.size(), 2u);
}

TEST_F(RenderEngineTest, BusyTimeOfOverlappingFramesIsNotCountedTwice) {
    stub::record().tileDelayMs = 15;
    // 256 × 64 is 16 × 4 = 64 tiles of 15 ms each, long enough for the two frames to overlap.
    const FrameRequest r = request(256, 64);  // 64 tiles
    const auto before = std::chrono::steady_clock::now();
    submitFrame(*engine, r);
    submitFrame(*engine, r);
    const FrameResult a = waitFrame(*engine);
    const FrameResult b = waitFrame(*engine);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_GT(a.busySeconds, 0.0);
    EXPECT_GT(b.busySeconds, 0.0);
    // The second frame is charged from the first one's end, so the two add up to no more than the
    // time both took together.
    EXPECT_LE(a.busySeconds + b.busySeconds, wall + 0.005);
    // The frame submitted first must not report a later submit time.
    EXPECT_LE(a.submitMilliseconds, b.submitMilliseconds);
}

TEST_F(RenderEngineTest, AbortLeavesUnstartedTilesAsTheyWere) {
    if (engine->pool.workerCount() > 64) GTEST_SKIP() << "every tile might start at once";
    // 1024 × 64 is 64 × 4 = 256 tiles. Every texel is preset, so a tile that never started keeps
    // the preset value at its corner.
    std::vector<uint32_t> buffer(1024 * 64, 0x12345678u);  // 256 tiles of 16 × 16
    FrameRequest r = request(1024, 64);
    r.frameBuffer = buffer.data();
    r.frameBufferPitch = 1024 * 4;
    r.frameBufferSize = static_cast<int64_t>(buffer.size() * sizeof(uint32_t));
    stub::record().gate = true;
    submitFrame(*engine, r);
    // paintTile counts a tile as started before it waits at the gate, so abortFlag is set while at
    // least one tile is held.
    waitUntil([] { return stub::record().tilesStarted.load() >= 1; });
    engine->abortFlag = true;
    stub::record().gate = false;
    const FrameResult f = waitFrame(*engine);
    const int started = stub::record().tilesStarted.load();
    EXPECT_LT(started, 256);
    int untouched = 0;
    for (int tile = 0; tile < 256; ++tile)
        if (pixelAt(f, (tile % 64) * 16, (tile / 64) * 16) == 0x12345678u) ++untouched;
    // Each started tile paints its whole tile once the gate opens, so exactly the unstarted tiles
    // keep the preset.
    EXPECT_EQ(untouched, 256 - started);
    // Later frames complete without rendering.
    render(request());
    EXPECT_EQ(stub::record().tilesStarted.load(), started);
}

}  // namespace
