/*
 * Scales each client dimension on its own: 1280 × 720 at 0.85 gives 1088 × 612, and a result that
 * rounds to 0 becomes 1.
 */
#include "app/render_size.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t scaledDimension(int32_t client, float scale) {
    return static_cast<int32_t>(std::max(1L, std::lround(static_cast<float>(client) * scale)));
}

}  // namespace

RenderSize renderSize(int32_t clientWidth, int32_t clientHeight, float scale) {
    return {scaledDimension(clientWidth, scale), scaledDimension(clientHeight, scale)};
}
