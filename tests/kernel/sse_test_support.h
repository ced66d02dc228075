#pragma once

// The two 8-lane builds as the tests see them, in the vector builds' terms.

#include <vector>

#include "tests/kernel/vector_test_support.h"

ZP_DECLARE_VECTOR_PROBE(zp_kernel_sse2)
ZP_DECLARE_VECTOR_PROBE(zp_kernel_sse4)

namespace zp_vector_test {

inline const std::vector<VectorBuild>& sseBuilds() {
    static const std::vector<VectorBuild> builds = {
        ZP_VECTOR_BUILD("sse2", 1, 1, zp_kernel_sse2),
        ZP_VECTOR_BUILD("sse4", 2, 2, zp_kernel_sse4),
    };
    return builds;
}

}  // namespace zp_vector_test
