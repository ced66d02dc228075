#include "engine/target_tables.h"

// The product's kernel builds, by compiled-target index. A build that is not part of this program
// yet has an all-null record: every request for it fails with "This build leaves the scene out".
const CompiledTarget CompiledTargets[kTargetCount] = {
    {},  // scalar
    {},  // sse2
    {},  // sse4
    {},  // avx
    {},  // avx2
    {},  // avx512skx
    {},  // avx512icl
    {},  // avx512spr
};
