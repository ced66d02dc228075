/*
 * Reads the processor's CPUID leaves and XCR0 through a CpuidSource of two function pointers, so
 * another source can replace the instructions, and turns them into a CpuFeatures flag set. A table
 * of feature, register and bit drives the CPUID part; the OS-state flags come from XCR0 only when
 * OSXSAVE is set. targetLevelFromFeatures ranks the flags into feature levels 0 to 6, and
 * processorTargetLevel reads the processor once per run, caches that level plus one as a
 * compiled-target index and counts how often it evaluated.
 */
#include "engine/cpu_features.h"

#include <atomic>
#include <initializer_list>

#include <cpuid.h>

namespace {

// Where one feature's bit lives: the CPUID leaf, subleaf and register named by source, and the
// bit's position in that register.
struct FeatureBit {
    CpuFeature feature;
    enum Source { Leaf1Ecx, Leaf7Ebx, Leaf7Ecx, Leaf7Edx, Leaf7Sub1Eax, Ext1Ecx } source;
    int bit;
};

constexpr FeatureBit kFeatureBits[] = {
    {CpuFeature::Sse3, FeatureBit::Leaf1Ecx, 0},
    {CpuFeature::Ssse3, FeatureBit::Leaf1Ecx, 9},
    {CpuFeature::Sse41, FeatureBit::Leaf1Ecx, 19},
    {CpuFeature::Sse42, FeatureBit::Leaf1Ecx, 20},
    {CpuFeature::Popcnt, FeatureBit::Leaf1Ecx, 23},
    {CpuFeature::LahfSahf, FeatureBit::Ext1Ecx, 0},
    {CpuFeature::Avx, FeatureBit::Leaf1Ecx, 28},
    {CpuFeature::Avx2, FeatureBit::Leaf7Ebx, 5},
    {CpuFeature::Fma, FeatureBit::Leaf1Ecx, 12},
    {CpuFeature::Bmi1, FeatureBit::Leaf7Ebx, 3},
    {CpuFeature::Bmi2, FeatureBit::Leaf7Ebx, 8},
    {CpuFeature::Lzcnt, FeatureBit::Ext1Ecx, 5},
    {CpuFeature::F16c, FeatureBit::Leaf1Ecx, 29},
    {CpuFeature::Movbe, FeatureBit::Leaf1Ecx, 22},
    {CpuFeature::Avx512F, FeatureBit::Leaf7Ebx, 16},
    {CpuFeature::Avx512Cd, FeatureBit::Leaf7Ebx, 28},
    {CpuFeature::Avx512Bw, FeatureBit::Leaf7Ebx, 30},
    {CpuFeature::Avx512Dq, FeatureBit::Leaf7Ebx, 17},
    {CpuFeature::Avx512Vl, FeatureBit::Leaf7Ebx, 31},
    {CpuFeature::Avx512Ifma, FeatureBit::Leaf7Ebx, 21},
    {CpuFeature::Avx512Vbmi, FeatureBit::Leaf7Ecx, 1},
    {CpuFeature::Avx512Vbmi2, FeatureBit::Leaf7Ecx, 6},
    {CpuFeature::Avx512Vnni, FeatureBit::Leaf7Ecx, 11},
    {CpuFeature::Avx512Bitalg, FeatureBit::Leaf7Ecx, 12},
    {CpuFeature::Avx512Vpopcntdq, FeatureBit::Leaf7Ecx, 14},
    {CpuFeature::Gfni, FeatureBit::Leaf7Ecx, 8},
    {CpuFeature::Vaes, FeatureBit::Leaf7Ecx, 9},
    {CpuFeature::Vpclmulqdq, FeatureBit::Leaf7Ecx, 10},
    {CpuFeature::Avx512Bf16, FeatureBit::Leaf7Sub1Eax, 5},
    {CpuFeature::Avx512Fp16, FeatureBit::Leaf7Edx, 23},
    {CpuFeature::AvxVnni, FeatureBit::Leaf7Sub1Eax, 4},
};

constexpr int kOsxsaveBit = 27;  // leaf 1, ECX

// Runs CPUID with the leaf in EAX and the subleaf in ECX and returns the four registers it writes.
CpuidResult processorCpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidResult r{};
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// XGETBV is only reached after OSXSAVE was seen, so it never faults.
uint64_t processorXcr0() {
    uint32_t lo = 0, hi = 0;
    // XGETBV with ECX 0 reads XCR0, giving its low half in EAX and its high half in EDX.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

bool bitSet(uint32_t value, int bit) { return ((value >> bit) & 1u) != 0; }

bool allPresent(const CpuFeatures& f, std::initializer_list<CpuFeature> list) {
    for (CpuFeature feature : list)
        if (!f.has(feature)) return false;
    return true;
}

std::atomic<int> gLevelEvaluations{0};

}  // namespace

CpuidSource processorCpuidSource() { return {processorCpuid, processorXcr0}; }

CpuFeatures readCpuFeatures() { return readCpuFeatures(processorCpuidSource()); }

CpuFeatures readCpuFeatures(const CpuidSource& source) {
    // Leaf 0 and leaf 0x80000000 report in EAX the highest basic and extended leaves, which gate
    // every later query.
    const uint32_t maxLeaf = source.cpuid(0, 0).eax;
    const uint32_t maxExtLeaf = source.cpuid(0x80000000u, 0).eax;

    // A leaf that the processor does not report contributes zeros.
    const CpuidResult leaf1 = maxLeaf >= 1 ? source.cpuid(1, 0) : CpuidResult{};
    const CpuidResult leaf7 = maxLeaf >= 7 ? source.cpuid(7, 0) : CpuidResult{};
    // Leaf 7 subleaf 0 reports its highest subleaf in EAX, so subleaf 1 is read only when that is
    // at least 1.
    const CpuidResult leaf7sub1 = (maxLeaf >= 7 && leaf7.eax >= 1) ? source.cpuid(7, 1) : CpuidResult{};
    const CpuidResult ext1 = maxExtLeaf >= 0x80000001u ? source.cpuid(0x80000001u, 0) : CpuidResult{};

    CpuFeatures features;
    for (const FeatureBit& fb : kFeatureBits) {
        uint32_t reg = 0;
        switch (fb.source) {
            case FeatureBit::Leaf1Ecx: reg = leaf1.ecx; break;
            case FeatureBit::Leaf7Ebx: reg = leaf7.ebx; break;
            case FeatureBit::Leaf7Ecx: reg = leaf7.ecx; break;
            case FeatureBit::Leaf7Edx: reg = leaf7.edx; break;
            case FeatureBit::Leaf7Sub1Eax: reg = leaf7sub1.eax; break;
            case FeatureBit::Ext1Ecx: reg = ext1.ecx; break;
        }
        // Every table entry writes its flag, off as well as on, so each flag follows its bit in
        // the chosen register.
        features.set(fb.feature, bitSet(reg, fb.bit));
    }

    // Without OSXSAVE both OS-state flags keep their false default, so targetLevelFromFeatures
    // returns at most 1 however many instruction bits are set.
    if (bitSet(leaf1.ecx, kOsxsaveBit)) {
        const uint64_t xcr0 = source.readXcr0();
        const bool ymm = (xcr0 & 0x6) == 0x6;
        features.set(CpuFeature::OsSavesYmm, ymm);
        features.set(CpuFeature::OsSavesZmm, ymm && (xcr0 & 0xE0) == 0xE0);
    }
    return features;
}

// Each level needs every group below it, and the first incomplete group decides the result: a
// processor with the SSE, AVX and AVX2 groups but no AVX-512F, or with AVX-512 but no OsSavesZmm,
// fails the fourth check and gets 3.
int targetLevelFromFeatures(const CpuFeatures& f) {
    using F = CpuFeature;
    if (!allPresent(f, {F::Sse3, F::Ssse3, F::Sse41})) return 0;
    if (!allPresent(f, {F::Sse42, F::Popcnt, F::LahfSahf, F::Avx, F::OsSavesYmm})) return 1;
    if (!allPresent(f, {F::Avx2, F::Fma, F::Bmi1, F::Bmi2, F::Lzcnt, F::F16c, F::Movbe})) return 2;
    if (!allPresent(f, {F::Avx512F, F::Avx512Cd, F::Avx512Bw, F::Avx512Dq, F::Avx512Vl, F::OsSavesZmm}))
        return 3;
    if (!allPresent(f, {F::Avx512Ifma, F::Avx512Vbmi, F::Avx512Vbmi2, F::Avx512Vnni, F::Avx512Bitalg,
                        F::Avx512Vpopcntdq, F::Gfni, F::Vaes, F::Vpclmulqdq}))
        return 4;
    if (!allPresent(f, {F::Avx512Bf16, F::Avx512Fp16, F::AvxVnni})) return 5;
    return 6;
}

int processorTargetLevel() {
    // A function-local static is initialised once even when many threads arrive together.
    static const int level = [] {
        gLevelEvaluations.fetch_add(1);
        // Adding 1 turns feature level 0..6 into compiled-target index 1..7, index 0 being the
        // scalar build; the AVX2 processor above gets index 4.
        return targetLevelFromFeatures(readCpuFeatures()) + 1;
    }();
    return level;
}

int processorTargetLevelEvaluations() { return gLevelEvaluations.load(); }
