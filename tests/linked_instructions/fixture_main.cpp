// Baseline x86-64 caller of the fixture's functions; the program is only disassembled, never run.

namespace zp_fixture_avx2 {
void addLanes(int* dst, const int* a, const int* b);
}
#ifdef ZP_FIXTURE_STRAY
void addLanesOutsideBuilds(int* dst, const int* a, const int* b);
#endif

// GCC writes a trailing-zero count on baseline x86-64 as `rep bsf`, which objdump shows as tzcnt.
__attribute__((noinline)) int lowestSetBit(unsigned value) { return __builtin_ctz(value | 1u << 31); }

int main(int argc, char**) {
    int a[8] = {argc}, b[8] = {argc}, sum[8];
    zp_fixture_avx2::addLanes(sum, a, b);
#ifdef ZP_FIXTURE_STRAY
    addLanesOutsideBuilds(sum, a, b);
#endif
    return sum[0] + lowestSetBit(static_cast<unsigned>(argc));
}
