#pragma once

#include <array>
#include <cstdint>

// Processor features that decide which kernel build can run, in detection order.
enum class CpuFeature : int {
    Sse3, Ssse3, Sse41, Sse42, Popcnt, LahfSahf, Avx, Avx2, Fma, Bmi1, Bmi2, Lzcnt, F16c, Movbe,
    Avx512F, Avx512Cd, Avx512Bw, Avx512Dq, Avx512Vl,
    Avx512Ifma, Avx512Vbmi, Avx512Vbmi2, Avx512Vnni, Avx512Bitalg, Avx512Vpopcntdq,
    Gfni, Vaes, Vpclmulqdq,
    Avx512Bf16, Avx512Fp16, AvxVnni,
    OsSavesYmm,   // OSXSAVE and XCR0 bits 1 and 2: the OS saves XMM and YMM state
    OsSavesZmm,   // OsSavesYmm and XCR0 bits 5 to 7: the OS saves opmask and ZMM state
    Count
};

constexpr int kCpuFeatureCount = static_cast<int>(CpuFeature::Count);
static_assert(kCpuFeatureCount == 33);

struct CpuFeatures {
    std::array<bool, kCpuFeatureCount> flags{};

    bool has(CpuFeature f) const { return flags[static_cast<int>(f)]; }
    void set(CpuFeature f, bool on = true) { flags[static_cast<int>(f)] = on; }
};

struct CpuidResult {
    uint32_t eax, ebx, ecx, edx;
};

// Where the feature reader gets its CPUID leaves and XCR0 from; the processor itself by default.
struct CpuidSource {
    CpuidResult (*cpuid)(uint32_t leaf, uint32_t subleaf);
    uint64_t (*readXcr0)();
};

CpuidSource processorCpuidSource();

CpuFeatures readCpuFeatures();
CpuFeatures readCpuFeatures(const CpuidSource& source);

// Feature level 0..6: 0 = SSE2 build, ..., 6 = avx512spr build.
int targetLevelFromFeatures(const CpuFeatures& features);

// Compiled-target index 1..7 of the best build the processor and OS support; computed on the first
// call only and the same for the whole run.
int processorTargetLevel();

// The highest instructionSetLevel a frame request may ask for: processorTargetLevel up to 4, and
// 5 (the best AVX-512 build) for every AVX-512 processor.
inline int highestInstructionSetLevel() {
    const int level = processorTargetLevel();
    return level < 5 ? level : 5;
}

// How many times processorTargetLevel has read the processor (1 once it has been called).
int processorTargetLevelEvaluations();
