#pragma once

// The sea's wave field: a chain of travelling waves from the frame's wave table, each with the
// profile exp(sin − 1), each shifting the point at which the later waves are sampled by the slope
// of its profile. Heights are normalised by the sum of the amplitudes, so they lie between about
// 0.135 and 1. The sea march and the water shading take their heights from the same chain.

#include "kernel/math/batch_math.h"
#include "kernel/frame/frame_constants.h"
#include "kernel/math/turn_functions.h"

namespace ZP_KERNEL_NAMESPACE {

constexpr float kSeaLevel = -1.95f;

template <class B>
struct WaveSums {
    typename B::F h12;   // sum of waves 0..11, not normalised
    typename B::F all;   // sum of waves 0..kWaves−1, not normalised
};

// The wave chain at the wave-plane point (x, z), over the first kWaves waves. The drag of the
// last wave of the chain is not applied.
template <class B, int kWaves>
inline WaveSums<B> waveChain(const FrameConstants& fc, typename B::F x, typename B::F z) {
    using F = typename B::F;
    static_assert(kWaves >= 12 && kWaves <= kOceanWaveCount, "the chain covers at least the first 12 waves");
    const F T(0.1f * fc.keyTime);
    F px = B::madd(x, F(0.1f), T), pz = B::madd(z, F(0.1f), T);
    auto phaseOf = [&](const OceanWave& w) {
        return B::madd(B::madd(F(w.dirZ), pz, F(w.dirX) * px), F(w.frequency), F(w.phase));
    };
    F phi = phaseOf(fc.waves[0]);
    F H(0.0f);
    WaveSums<B> sums;
    for (int i = 0; i < kWaves; ++i) {
        const OceanWave& w = fc.waves[i];
        const ReducedTurn<B> r = reduceTurns<B>(phi);
        const F e = waveExp<B>(sinReduced<B>(r));
        H = B::madd(e, F(w.amplitude), H);
        if (i == 11) sums.h12 = H;
        if (i + 1 < kWaves) {
            const F g = (cosReduced<B>(r) * e) * F(w.drag);
            phi = B::madd(F(w.coupling), g, phaseOf(fc.waves[i + 1]));  // at P before this wave's shift
            px = B::madd(F(w.dirX), g, px);
            pz = B::madd(F(w.dirZ), g, pz);
        }
    }
    sums.all = H;
    return sums;
}

// The normalised 12-wave height at a wave-plane point: the sea march's surface.
template <class B>
inline typename B::F waveHeight12(const FrameConstants& fc, typename B::F x, typename B::F z) {
    return waveChain<B, 12>(fc, x, z).h12 * typename B::F(fc.invAmplitudeSum12);
}

template <class B>
struct OceanHeights {
    typename B::F a, b, c;
};

// The normalised 24-wave heights at three wave-plane points, for every lane, and the 12-wave
// height at a, written into height12 for the lanes of the mask only.
template <class B>
inline OceanHeights<B> oceanHeight(const FrameConstants& fc, typename B::F ax, typename B::F az, typename B::F bx,
                                   typename B::F bz, typename B::F cx, typename B::F cz, typename B::F* height12,
                                   typename B::M mask) {
    using F = typename B::F;
    const F norm(fc.invAmplitudeSum24);
    const WaveSums<B> A = waveChain<B, kOceanWaveCount>(fc, ax, az);
    const WaveSums<B> Bs = waveChain<B, kOceanWaveCount>(fc, bx, bz);
    const WaveSums<B> C = waveChain<B, kOceanWaveCount>(fc, cx, cz);
    *height12 = B::select(mask, A.h12 * F(fc.invAmplitudeSum12), *height12);
    return {A.all * norm, Bs.all * norm, C.all * norm};
}

// The swell's height scale at a point dx from the valley's centre line: 0.35 in the valley,
// growing to 0.5 from 7 to 19 units toward the open sea.
template <class B>
inline typename B::F swellAmplitude(typename B::F dx) {
    using F = typename B::F;
    const F w = saturate<B>((dx + F(-7.0f)) * F(0.083333336f));
    const F s = (w * w) * (F(3.0f) - (w + w));
    return B::madd(s, F(0.5f), (F(1.0f) - s) * F(0.35f));
}

// The sea surface's height for a normalised wave height h: crests at the sea level, troughs up
// to the swell amplitude below it.
template <class B>
inline typename B::F seaSurfaceHeight(typename B::F h, typename B::F amp) {
    using F = typename B::F;
    return B::madd(F(1.0f) - h, -amp, F(kSeaLevel));
}

}  // namespace ZP_KERNEL_NAMESPACE
