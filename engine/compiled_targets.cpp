#include "engine/target_tables.h"
#include "kernel/scalar/scalar_entries.h"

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
    {},  // sse2
    {},  // sse4
    {},  // avx
    {},  // avx2
    {},  // avx512skx
    {},  // avx512icl
    {},  // avx512spr
};
