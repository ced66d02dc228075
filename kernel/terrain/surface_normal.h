#pragma once

// The terrain's shading normal from four taps of a distance field at the corners of a
// tetrahedron round the point, and the length of the field's gradient. The spacing grows with
// the distance from the camera, so far terrain gets a smoother normal.

#include "kernel/terrain/valley_distance.h"

namespace ZP_KERNEL_NAMESPACE {

template <class B>
struct SurfaceNormal {
    Vec3<B> n;                // unit normal
    typename B::F gradLen;    // length of the field's gradient
};

// Spacing of the taps for a hit at distance t from the camera.
template <class B>
inline typename B::F normalSpacing(typename B::F t) {
    using F = typename B::F;
    return B::madd(t, F(0.05f), F(1.0f)) * F(0.001f);
}

template <class B>
inline typename B::F lengthOf(const Vec3<B>& v) {
    return B::sqrt(B::madd(v.z, v.z, B::madd(v.y, v.y, v.x * v.x)));
}

// v times the reciprocal of its length, the reciprocal formed first.
template <class B>
inline Vec3<B> normalized(const Vec3<B>& v) {
    using F = typename B::F;
    const F inv = F(1.0f) / lengthOf<B>(v);
    return {v.x * inv, v.y * inv, v.z * inv};
}

// The tetrahedral gradient sum of field(q, mask) round p with spacing e; also its length.
template <class B, class Field>
inline SurfaceNormal<B> tetrahedralNormal(const Vec3<B>& p, typename B::F e, typename B::M mask, Field field) {
    using F = typename B::F;
    const F d1 = field(Vec3<B>{p.x + e, p.y - e, p.z - e}, mask);
    const F d2 = field(Vec3<B>{p.x - e, p.y - e, p.z + e}, mask);
    const F d3 = field(Vec3<B>{p.x - e, p.y + e, p.z - e}, mask);
    const F d4 = field(Vec3<B>{p.x + e, p.y + e, p.z + e}, mask);
    const Vec3<B> g{((d1 - d2) - d3) + d4, ((-d1 - d2) + d3) + d4, ((d2 - d1) - d3) + d4};
    const F len = lengthOf<B>(g);
    const F inv = F(1.0f) / len;
    return {{g.x * inv, g.y * inv, g.z * inv}, len};
}

// The normal of the full field at a hit at distance t; gradLen is |g| / (4e).
template <class B>
inline SurfaceNormal<B> surfaceNormal(const Vec3<B>& p, typename B::F t, typename B::M mask) {
    using F = typename B::F;
    const F e = normalSpacing<B>(t);
    SurfaceNormal<B> r = tetrahedralNormal<B>(p, e, mask, surfaceDistance<B>);
    r.gradLen = r.gradLen / (e * F(4.0f));
    return r;
}

}  // namespace ZP_KERNEL_NAMESPACE
