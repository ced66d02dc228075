#include "engine/target_tables.h"
#include "kernel/kernel_entries.h"

namespace {

// A build's record with its entries for the scene it carries, in slot 2; every other slot null.
constexpr CompiledTarget sceneTwoRecord(SetUniformsEntry setUniforms, BindTextureEntry bindTexture,
                                        ClearTextureEntry clearTexture, TileEntry renderTile,
                                        TileEntry renderTileAdaptive, SceneCameraEntry sceneCamera) {
    CompiledTarget record{};
    record.setUniforms = setUniforms;
    record.bindTexture = bindTexture;
    record.clearTexture = clearTexture;
    record.renderTile[kSceneSlotPelmor] = renderTile;
    record.renderTileAdaptive[kSceneSlotPelmor] = renderTileAdaptive;
    record.sceneCamera[kSceneSlotPelmor] = sceneCamera;
    return record;
}

}  // namespace

// The product's kernel builds, by compiled-target index. A build that is not part of this program
// yet has an all-null record: every request for it fails with "This build leaves the scene out".
const CompiledTarget CompiledTargets[kTargetCount] = {
    sceneTwoRecord(zp_kernel_scalar::setUniforms, zp_kernel_scalar::bindTexture, zp_kernel_scalar::clearTexture,
                   zp_kernel_scalar::renderTile, zp_kernel_scalar::renderTileAdaptive,
                   zp_kernel_scalar::sceneCamera),  // scalar
    sceneTwoRecord(zp_kernel_sse2::setUniforms, zp_kernel_sse2::bindTexture, zp_kernel_sse2::clearTexture,
                   zp_kernel_sse2::renderTile, zp_kernel_sse2::renderTileAdaptive,
                   zp_kernel_sse2::sceneCamera),  // sse2
    sceneTwoRecord(zp_kernel_sse4::setUniforms, zp_kernel_sse4::bindTexture, zp_kernel_sse4::clearTexture,
                   zp_kernel_sse4::renderTile, zp_kernel_sse4::renderTileAdaptive,
                   zp_kernel_sse4::sceneCamera),  // sse4
    sceneTwoRecord(zp_kernel_avx::setUniforms, zp_kernel_avx::bindTexture, zp_kernel_avx::clearTexture,
                   zp_kernel_avx::renderTile, zp_kernel_avx::renderTileAdaptive, zp_kernel_avx::sceneCamera),  // avx
    sceneTwoRecord(zp_kernel_avx2::setUniforms, zp_kernel_avx2::bindTexture, zp_kernel_avx2::clearTexture,
                   zp_kernel_avx2::renderTile, zp_kernel_avx2::renderTileAdaptive,
                   zp_kernel_avx2::sceneCamera),  // avx2
    sceneTwoRecord(zp_kernel_avx512skx::setUniforms, zp_kernel_avx512skx::bindTexture,
                   zp_kernel_avx512skx::clearTexture, zp_kernel_avx512skx::renderTile,
                   zp_kernel_avx512skx::renderTileAdaptive, zp_kernel_avx512skx::sceneCamera),  // avx512skx
    sceneTwoRecord(zp_kernel_avx512icl::setUniforms, zp_kernel_avx512icl::bindTexture,
                   zp_kernel_avx512icl::clearTexture, zp_kernel_avx512icl::renderTile,
                   zp_kernel_avx512icl::renderTileAdaptive, zp_kernel_avx512icl::sceneCamera),  // avx512icl
    sceneTwoRecord(zp_kernel_avx512spr::setUniforms, zp_kernel_avx512spr::bindTexture,
                   zp_kernel_avx512spr::clearTexture, zp_kernel_avx512spr::renderTile,
                   zp_kernel_avx512spr::renderTileAdaptive, zp_kernel_avx512spr::sceneCamera),  // avx512spr
};
