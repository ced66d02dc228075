#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/render_engine.h"
#include "engine/target_tables.h"
#include "tests/engine/stub_targets.h"

namespace {

FrameRequest request(int32_t scene, float resolution) {
    FrameRequest r;
    r.sceneSlot = scene;
    r.targetName = "scalar";
    r.width = 16;
    r.height = 16;
    r.resolutionX = resolution;
    r.resolutionY = resolution;
    return r;
}

// This program carries no texture resources. A binding that fails on a missing texture has
// already rewritten the uniforms, so a later request for the binding held before the failure
// must bind again instead of rendering with the failed request's resolution.
TEST(MissingTexture, AFailedBindingIsNotMistakenForTheEarlierOne) {
    stub::reset();
    RenderEngineHandle engine = createRenderEngine();
    const int32_t untextured = 3;  // renders in the stand-ins and names no texture

    submitFrame(*engine, request(untextured, 100.0f));
    waitFrame(*engine);

    try {
        submitFrame(*engine, request(kSceneSlotPelmor, 200.0f));
        FAIL() << "a scene whose textures are missing must not render";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Missing texture resource TEXTURE_PELMOR_ROCK");
    }
    EXPECT_EQ(engine->inFlight, 0);

    submitFrame(*engine, request(untextured, 100.0f));
    waitFrame(*engine);
    const auto& uniforms = stub::record().uniforms;
    ASSERT_FALSE(uniforms.empty());
    EXPECT_EQ(uniforms.back().x, 100.0f);
    EXPECT_EQ(uniforms.back().y, 100.0f);
}

}  // namespace
