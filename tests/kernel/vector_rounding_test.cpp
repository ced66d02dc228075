// The vector builds' backends and block walks with the reference's rounding and maths routines
// (the C library's powf, expf and logf lane by lane) give the reference's frames bit for bit:
// every difference of the real builds then comes from their fused multiply-adds and their own
// exp, log and power.

#include <gtest/gtest.h>

#include <vector>

#include "tests/kernel/vector_test_support.h"

ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_sse2_reference_rounding)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_sse4_reference_rounding)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx_reference_rounding)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx2_reference_rounding)
ZP_DECLARE_KERNEL_ENTRIES(zp_kernel_avx512skx_reference_rounding)

namespace {

struct RoundingVariant {
    const char* name;
    int targetIndex;
    SetUniformsEntry setUniforms;
    BindTextureEntry bindTexture;
    TileEntry renderTile;
};

#define ZP_ROUNDING_VARIANT(name, index, ns) RoundingVariant{name, index, ns::setUniforms, ns::bindTexture, ns::renderTile}

TEST(VectorBuildsWithReferenceRounding, GiveTheReferenceFramesBitForBit) {
    const RoundingVariant variants[] = {
        ZP_ROUNDING_VARIANT("sse2", 1, zp_kernel_sse2_reference_rounding),
        ZP_ROUNDING_VARIANT("sse4", 2, zp_kernel_sse4_reference_rounding),
        ZP_ROUNDING_VARIANT("avx", 3, zp_kernel_avx_reference_rounding),
        ZP_ROUNDING_VARIANT("avx2", 4, zp_kernel_avx2_reference_rounding),
        ZP_ROUNDING_VARIANT("avx512skx", 5, zp_kernel_avx512skx_reference_rounding),
    };
    constexpr int kWidth = 192, kHeight = 112;
    for (float time : {0.0f, 30.0f, 47.5f, 92.5f, 137.5f}) {
        const std::vector<uint32_t> reference = zp_vector_test::directFrame(
            zp_kernel_scalar::setUniforms, zp_kernel_scalar::bindTexture, zp_kernel_scalar::renderTile, kWidth, kHeight, time);
        for (const RoundingVariant& v : variants) {
            if (processorTargetLevel() < v.targetIndex) continue;
            const std::vector<uint32_t> frame =
                zp_vector_test::directFrame(v.setUniforms, v.bindTexture, v.renderTile, kWidth, kHeight, time);
            const zp_vector_test::FrameDifference d = zp_vector_test::compareFrames(reference, frame);
            EXPECT_EQ(d.within2, d.pixels) << v.name << " at " << time << "s, largest " << d.largest;
            EXPECT_TRUE(frame == reference) << v.name << " at " << time << "s";
        }
    }
}

}  // namespace
