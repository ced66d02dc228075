#pragma once

// The batch shader of a build's tile entries: the pixel main over the scene.

#include "kernel/pixel_main.h"

namespace ZP_KERNEL_NAMESPACE {

struct ScenePixelShader {
    PixelContext<Backend> context;
    void operator()(float* out, Backend::F fx, Backend::F fy) {
        shadePixels<Backend>(context, out, fx, fy);
    }
};

}  // namespace ZP_KERNEL_NAMESPACE
