/*
 * Checks how the processor's features become a build level. targetLevelFromFeatures maps a
 * CpuFeatures flag array to 0–6, readCpuFeatures fills that array through a CpuidSource, and
 * processorTargetLevel caches that level plus one. ReadCpuFeatures tests plug in fakeCpuid and
 * fakeXcr0, which reach the scripted FakeCpu through gFake. Each fake read is logged, so tests can
 * check which leaves and XCR0 were never queried.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "engine/cpu_features.h"

namespace {

using F = CpuFeature;

CpuFeatures allFeatures() {
    CpuFeatures f;
    f.flags.fill(true);
    return f;
}

// Every feature with the level a processor falls back to when that feature alone is missing.
const std::pair<CpuFeature, int> kLevelWithout[] = {
    {F::Sse3, 0}, {F::Ssse3, 0}, {F::Sse41, 0},
    {F::Sse42, 1}, {F::Popcnt, 1}, {F::LahfSahf, 1}, {F::Avx, 1}, {F::OsSavesYmm, 1},
    {F::Avx2, 2}, {F::Fma, 2}, {F::Bmi1, 2}, {F::Bmi2, 2}, {F::Lzcnt, 2}, {F::F16c, 2}, {F::Movbe, 2},
    {F::Avx512F, 3}, {F::Avx512Cd, 3}, {F::Avx512Bw, 3}, {F::Avx512Dq, 3}, {F::Avx512Vl, 3},
    {F::OsSavesZmm, 3},
    {F::Avx512Ifma, 4}, {F::Avx512Vbmi, 4}, {F::Avx512Vbmi2, 4}, {F::Avx512Vnni, 4},
    {F::Avx512Bitalg, 4}, {F::Avx512Vpopcntdq, 4}, {F::Gfni, 4}, {F::Vaes, 4}, {F::Vpclmulqdq, 4},
    {F::Avx512Bf16, 5}, {F::Avx512Fp16, 5}, {F::AvxVnni, 5},
};

TEST(TargetLevelFromFeatures, EachMissingFeatureDropsToItsGroupsLevel) {
    // Ties the table to the feature count, so a feature added without an entry fails to compile.
    static_assert(std::size(kLevelWithout) == kCpuFeatureCount);
    EXPECT_EQ(targetLevelFromFeatures(allFeatures()), 6);
    for (const auto& [feature, level] : kLevelWithout) {
        CpuFeatures f = allFeatures();
        f.set(feature, false);
        EXPECT_EQ(targetLevelFromFeatures(f), level) << "without feature " << static_cast<int>(feature);
    }
    EXPECT_EQ(targetLevelFromFeatures(CpuFeatures{}), 0);
}

TEST(TargetLevelFromFeatures, EarlierGroupsWinOverLaterOnes) {
    // AVX2 and FMA present but MOVBE missing: the AVX build.
    CpuFeatures f = allFeatures();
    f.set(F::Movbe, false);
    f.set(F::Avx512F, false);
    // Movbe from group 2 and Avx512F from group 3 are both missing; the earlier incomplete group
    // sets the level, 2.
    EXPECT_EQ(targetLevelFromFeatures(f), 2);
    // AVX-512 present but the OS does not save ZMM state: the AVX2 build.
    f = allFeatures();
    f.set(F::OsSavesZmm, false);
    EXPECT_EQ(targetLevelFromFeatures(f), 3);
}

// A scripted processor: register values per leaf, and a log of the leaves read.
struct FakeCpu {
    uint32_t maxLeaf = 7, maxExtLeaf = 0x80000008u;
    CpuidResult leaf1{}, leaf7{}, leaf7sub1{}, ext1{};
    uint64_t xcr0 = 0;
    std::set<std::pair<uint32_t, uint32_t>> leavesRead;
    int xcr0Reads = 0;
};
FakeCpu* gFake = nullptr;

CpuidResult fakeCpuid(uint32_t leaf, uint32_t subleaf) {
    gFake->leavesRead.insert({leaf, subleaf});
    switch (leaf) {
        // Leaf 0 and 0x80000000 return the highest standard and extended leaf in the first
        // register; any leaf that is not scripted reads as all zero.
        case 0: return {gFake->maxLeaf, 0, 0, 0};
        case 0x80000000u: return {gFake->maxExtLeaf, 0, 0, 0};
        case 1: return gFake->leaf1;
        case 7: return subleaf == 0 ? gFake->leaf7 : gFake->leaf7sub1;
        case 0x80000001u: return gFake->ext1;
        default: return {};
    }
}
uint64_t fakeXcr0() {
    gFake->xcr0Reads += 1;
    return gFake->xcr0;
}

class ReadCpuFeatures : public ::testing::Test {
public:
    // The fake functions are free functions with no other route to the fixture, so gFake must
    // point at cpu before any read.
    void SetUp() override { gFake = &cpu; }
    void TearDown() override { gFake = nullptr; }
    CpuFeatures read() { return readCpuFeatures(CpuidSource{fakeCpuid, fakeXcr0}); }

    static constexpr uint32_t bit(int n) { return 1u << n; }
    // Register images of a few processor generations, written from the published bit positions.
    void haswell() {
        cpu.leaf1.ecx = bit(0) | bit(9) | bit(12) | bit(19) | bit(20) | bit(22) | bit(23) | bit(27) |
                        bit(28) | bit(29);
        cpu.leaf7.ebx = bit(3) | bit(5) | bit(8);
        cpu.ext1.ecx = bit(0) | bit(5);
        cpu.xcr0 = 0x7;
    }
    void skylakeX() {
        haswell();
        // Each generation builds on the previous one's registers, so the four setups nest and
        // their levels rise 3, 4, 5, 6.
        cpu.leaf7.ebx |= bit(16) | bit(17) | bit(28) | bit(30) | bit(31);
        cpu.xcr0 = 0xE7;
    }
    void iceLake() {
        skylakeX();
        cpu.leaf7.ebx |= bit(21);
        cpu.leaf7.ecx = bit(1) | bit(6) | bit(8) | bit(9) | bit(10) | bit(11) | bit(12) | bit(14);
    }
    void sapphireRapids() {
        iceLake();
        cpu.leaf7.eax = 1;
        cpu.leaf7.edx = bit(23);
        cpu.leaf7sub1.eax = bit(4) | bit(5);
    }
    FakeCpu cpu;
};

TEST_F(ReadCpuFeatures, ProcessorGenerationsMapToTheirLevels) {
    struct Case { const char* name; void (ReadCpuFeatures::*setup)(); int level; };
    const Case cases[] = {
        {"haswell", &ReadCpuFeatures::haswell, 3},
        {"skylake-x", &ReadCpuFeatures::skylakeX, 4},
        {"ice lake", &ReadCpuFeatures::iceLake, 5},
        {"sapphire rapids", &ReadCpuFeatures::sapphireRapids, 6},
    };
    for (const Case& c : cases) {
        // Reset between cases, because the setups OR bits onto whatever the registers already
        // hold.
        cpu = FakeCpu{};
        (this->*c.setup)();
        EXPECT_EQ(targetLevelFromFeatures(read()), c.level) << c.name;
    }
}

TEST_F(ReadCpuFeatures, SapphireRapidsSetsEveryFlag) {
    sapphireRapids();
    const CpuFeatures f = read();
    for (int i = 0; i < kCpuFeatureCount; ++i) EXPECT_TRUE(f.flags[i]) << "flag " << i;
}

TEST_F(ReadCpuFeatures, LeavesBeyondTheReportedMaximumAreNotRead) {
    sapphireRapids();
    // maxLeaf 6 hides leaf 7 and maxExtLeaf 0x80000000 hides 0x80000001, so only leaf 1 features
    // such as Avx remain, giving level 1.
    cpu.maxLeaf = 6;
    cpu.maxExtLeaf = 0x80000000u;
    const CpuFeatures f = read();
    EXPECT_FALSE(cpu.leavesRead.count({7, 0}));
    EXPECT_FALSE(cpu.leavesRead.count({7, 1}));
    EXPECT_FALSE(cpu.leavesRead.count({0x80000001u, 0}));
    EXPECT_FALSE(f.has(F::Avx2));
    EXPECT_FALSE(f.has(F::Avx512Fp16));
    EXPECT_FALSE(f.has(F::LahfSahf));
    EXPECT_FALSE(f.has(F::Lzcnt));
    EXPECT_TRUE(f.has(F::Avx));
    EXPECT_EQ(targetLevelFromFeatures(f), 1);
}

TEST_F(ReadCpuFeatures, SubleafOneIsReadOnlyWhenLeafSevenReportsIt) {
    sapphireRapids();
    // Zero in leaf 7's eax hides subleaf 1, so Avx512Bf16 and AvxVnni go missing while Avx512Fp16
    // from subleaf 0 stays; that gives level 5.
    cpu.leaf7.eax = 0;
    const CpuFeatures f = read();
    EXPECT_FALSE(cpu.leavesRead.count({7, 1}));
    EXPECT_FALSE(f.has(F::Avx512Bf16));
    EXPECT_FALSE(f.has(F::AvxVnni));
    EXPECT_TRUE(f.has(F::Avx512Fp16));
    EXPECT_EQ(targetLevelFromFeatures(f), 5);
}

TEST_F(ReadCpuFeatures, OperatingSystemStateComesFromXcr0) {
    struct Case { uint64_t xcr0; bool ymm; bool zmm; };
    const Case cases[] = {
        {0x7, true, false}, {0xE7, true, true}, {0xE3, false, false}, {0xE5, false, false},
        {0x67, true, false}, {0xA7, true, false}, {0x3, false, false}, {0x2E7, true, true},
    };
    for (const Case& c : cases) {
        cpu = FakeCpu{};
        sapphireRapids();
        cpu.xcr0 = c.xcr0;
        const CpuFeatures f = read();
        EXPECT_EQ(f.has(F::OsSavesYmm), c.ymm) << std::hex << c.xcr0;
        EXPECT_EQ(f.has(F::OsSavesZmm), c.zmm) << std::hex << c.xcr0;
    }
}

TEST_F(ReadCpuFeatures, WithoutOsxsaveXcr0IsNeverRead) {
    sapphireRapids();
    // Clearing this bit must stop XCR0 from being read at all, and both OS-state flags then stay
    // off.
    cpu.leaf1.ecx &= ~bit(27);
    cpu.xcr0 = 0xE7;
    const CpuFeatures f = read();
    EXPECT_EQ(cpu.xcr0Reads, 0);
    EXPECT_FALSE(f.has(F::OsSavesYmm));
    EXPECT_FALSE(f.has(F::OsSavesZmm));
    EXPECT_EQ(targetLevelFromFeatures(f), 1);  // at most the SSE4.1 build
}

TEST(ProcessorTargetLevel, ComputedOnceWhenManyThreadsAskAtOnce) {
    constexpr int kThreads = 16;
    std::atomic<int> ready{0};
    std::vector<int> seen(kThreads, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Each thread spins until all sixteen have started, so the calls to
            // processorTargetLevel land close together and test that there is only one evaluation.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            seen[i] = processorTargetLevel();
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(processorTargetLevelEvaluations(), 1);
    for (int level : seen) EXPECT_EQ(level, seen[0]);
    EXPECT_GE(seen[0], 1);
    EXPECT_LE(seen[0], 7);
    // The cached value is the feature level plus one, hence the 1-to-7 range checked above.
    EXPECT_EQ(seen[0], targetLevelFromFeatures(readCpuFeatures()) + 1);
}

}  // namespace
