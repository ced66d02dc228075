#!/usr/bin/env python3
"""Disassembles object files and fails on any instruction outside an instruction set.

Each build of the program is compiled for one set (x86-64 baseline for everything outside the
kernel builds). A stray instruction would only fault on an older processor, so this check reads
every instruction of the objects and names the extension each one needs.

With --no-lane-branches it also fails on a conditional jump that tests a single lane of a vector
register moved into a general register (pextrd, movd, extractps, then test or cmp, then jcc): the
shape a compiler gives a vector select or blend that it could not keep on vectors. The vector
builds must not have it; no test of their results would notice it, only their speed.

The lane-branch check follows only the register that the lane was extracted into, within one
function. It does not see a lane tested through a whole-register mask (movmskps, pmovmskb and
the like, or an AVX-512 mask register), nor a lane whose extracted value was copied to another
register, spilled to memory, or shifted or masked before the test.
"""
import argparse
import re
import subprocess
import sys

# Extensions each instruction set allows, cumulative in the order of the feature levels.
ISA_LEVELS = [
    ("x86-64", {"base"}),
    ("sse4", {"sse3", "ssse3", "sse41"}),
    ("avx", {"sse42", "popcnt", "avx"}),
    ("avx2", {"avx2", "fma", "bmi1", "bmi2", "lzcnt", "f16c", "movbe"}),
    ("avx512skx", {"avx512"}),
    ("avx512icl", {"avx512icl"}),
    ("avx512spr", {"avx512spr"}),
]
ISA_ALIASES = {"sse2": "x86-64", "scalar": "x86-64"}


def allowed_extensions(isa):
    isa = ISA_ALIASES.get(isa, isa)
    allowed = set()
    for name, extensions in ISA_LEVELS:
        allowed |= extensions
        if name == isa:
            return allowed
    raise SystemExit(f"unknown instruction set {isa!r}")


def words(text):
    return set(text.split())


LEGACY = {
    "sse3": words("addsubps addsubpd haddps haddpd hsubps hsubpd lddqu movddup movshdup movsldup "
                  "fisttp fisttps fisttpl fisttpll monitor mwait"),
    "ssse3": words("pabsb pabsw pabsd palignr phaddw phaddd phaddsw phsubw phsubd phsubsw "
                   "pmaddubsw pmulhrsw pshufb psignb psignw psignd"),
    "sse41": words("blendpd blendps blendvpd blendvps dppd dpps extractps insertps movntdqa mpsadbw "
                   "packusdw pblendvb pblendw pcmpeqq pextrb pextrd pextrq phminposuw pinsrb pinsrd "
                   "pinsrq pmaxsb pmaxsd pmaxud pmaxuw pminsb pminsd pminud pminuw pmovsxbw pmovsxbd "
                   "pmovsxbq pmovsxwd pmovsxwq pmovsxdq pmovzxbw pmovzxbd pmovzxbq pmovzxwd pmovzxwq "
                   "pmovzxdq pmuldq pmulld ptest roundps roundpd roundss roundsd"),
    "sse42": words("pcmpestri pcmpestrm pcmpistri pcmpistrm pcmpgtq crc32 crc32b crc32w crc32l crc32q"),
    "popcnt": words("popcnt popcntw popcntl popcntq"),
    "lzcnt": words("lzcnt lzcntw lzcntl lzcntq"),
    "bmi1": words("andn bextr blsi blsmsk blsr tzcnt tzcntw tzcntl tzcntq"),
    "bmi2": words("bzhi mulx pdep pext rorx sarx shlx shrx"),
    "movbe": words("movbe movbew movbel movbeq"),
    "other": words("cmpxchg16b aesenc aesenclast aesdec aesdeclast aesimc aeskeygenassist "
                   "pclmulqdq sha1rnds4 sha1nexte sha1msg1 sha1msg2 sha256rnds2 sha256msg1 sha256msg2 "
                   "rdrand rdseed adcx adox xsave xsaveopt xrstor clflushopt clwb"),
}

AVX2_ONLY = words("vpbroadcastb vpbroadcastw vpbroadcastd vpbroadcastq vbroadcasti128 vperm2i128 "
                  "vpermd vpermq vpermps vpermpd vextracti128 vinserti128 vpblendd vpmaskmovd "
                  "vpmaskmovq vpsllvd vpsllvq vpsrlvd vpsrlvq vpsravd vgatherdps vgatherdpd vgatherqps "
                  "vgatherqpd vpgatherdd vpgatherdq vpgatherqd vpgatherqq")
AVX1_INTEGER_YMM = words("vmovdqa vmovdqu vlddqu vmovntdq vptest vextractf128 vinsertf128 vperm2f128 "
                         "vbroadcastf128 vzeroupper vzeroall vtestps vtestpd")
F16C = words("vcvtph2ps vcvtps2ph")
AVX512_ICL_PREFIXES = ("vpmadd52", "vpermb", "vpermt2b", "vpermi2b", "vpmultishiftqb", "vpcompressb",
                       "vpcompressw", "vpexpandb", "vpexpandw", "vpshld", "vpshrd", "vpdpbusd",
                       "vpdpwssd", "vpopcnt", "vpshufbitqmb", "vgf2p8", "vaes", "vpclmul")
AVX512_SPR_PREFIXES = ("vcvtne2ps2bf16", "vcvtneps2bf16", "vdpbf16ps")
AVX512_ONLY_PREFIXES = ("vpternlog", "vpermt2", "vpermi2", "vcompress", "vexpand", "vscalef", "vrndscale",
                        "vgetexp", "vgetmant", "vfixupimm", "vrcp14", "vrsqrt14", "vpmovm2", "vpbroadcastm",
                        "vpconflict", "vplzcnt", "valign", "vdbpsadbw", "vreduce", "vrange", "vfpclass",
                        "vinsertf32x", "vinsertf64x", "vinserti32x", "vinserti64x", "vextractf32x",
                        "vextractf64x", "vextracti32x", "vextracti64x", "vshuff", "vshufi", "vpmovq",
                        "vpmovd", "vpmovw", "vpmovs", "vpmovus", "vcvtusi", "vcvtudq", "vcvtuqq",
                        "vcvtqq", "vcvtpd2qq", "vcvtps2qq", "vcvttpd2qq", "vcvttps2qq", "vcvtpd2u",
                        "vcvtps2u", "vcvttpd2u", "vcvttps2u", "vcvtss2usi", "vcvtsd2usi", "vcvttss2usi",
                        "vcvttsd2usi", "vpabsq", "vpmaxsq", "vpmaxuq", "vpminsq", "vpminuq", "vpmullq",
                        "vpsraq", "vpsravq", "vprol", "vpror", "vmovdqa32", "vmovdqa64", "vmovdqu8",
                        "vmovdqu16", "vmovdqu32", "vmovdqu64", "vpandd", "vpandq", "vpandnd", "vpandnq",
                        "vpord", "vporq", "vpxord", "vpxorq", "vbroadcastf32x", "vbroadcastf64x",
                        "vbroadcasti32x", "vbroadcasti64x", "vptestm", "vptestnm", "vpcmpu", "vpcmpb",
                        "vpcmpw", "vpcmpd", "vpcmpq", "vpscatter", "vscatter", "vgatherpf", "vscatterpf",
                        "vcmpph")
SIMD_REGISTER = re.compile(r"%([xyz])mm(\d+)")
MASK_OPERAND = re.compile(r"%k[0-7]|\{z\}")


def vector_extension(mnemonic, operands):
    """Extension of a VEX- or EVEX-encoded instruction."""
    regs = SIMD_REGISTER.findall(operands)
    if mnemonic.startswith(AVX512_SPR_PREFIXES) or re.search(r"ph\b|ph2|2ph|sh\b", mnemonic) and mnemonic not in F16C:
        return "avx512spr"
    if mnemonic.startswith(AVX512_ICL_PREFIXES):
        return "avx512icl"
    if (any(kind == "z" or int(num) >= 16 for kind, num in regs) or MASK_OPERAND.search(operands)
            or mnemonic.startswith(AVX512_ONLY_PREFIXES) or mnemonic.startswith("k")):
        return "avx512"
    if mnemonic.startswith(("vfmadd", "vfmsub", "vfnmadd", "vfnmsub")):
        return "fma"
    if mnemonic in F16C:
        return "f16c"
    if mnemonic in AVX2_ONLY:
        return "avx2"
    if mnemonic in ("vbroadcastss", "vbroadcastsd") and re.match(r"\s*%xmm", operands):
        return "avx2"
    if mnemonic.startswith("vp") and mnemonic not in AVX1_INTEGER_YMM and any(kind == "y" for kind, _ in regs):
        return "avx2"
    return "avx"


PREFIXES = words("rep repz repe repnz repne lock data16 addr32 cs ds es fs gs ss notrack bnd rex "
                 "rex.w rex.r rex.x rex.b rex.wr rex.wb rex.wx rex.rb rex.rx rex.xb rex.wrb rex.wrx "
                 "rex.wxb rex.rxb rex.wrxb {vex} {vex3} {evex}")


def classify(mnemonic, operands):
    if re.match(r"k(mov|and|or|xor|not|shift|test|add|unpck|ortest)", mnemonic):
        return "avx512"
    if mnemonic.startswith("v") and not mnemonic.startswith(("verr", "verw")):
        return vector_extension(mnemonic, operands)
    for extension, names in LEGACY.items():
        if mnemonic in names:
            return extension
    if SIMD_REGISTER.search(operands) and re.search(r"%[yz]mm", operands):
        return "avx"
    return "base"


# Moves of one vector lane into a general register, and the instructions besides conditional
# jumps that read or write the integer flags in between.
LANE_EXTRACTS = words("pextrd pextrq vpextrd vpextrq movd movq vmovd vmovq extractps vextractps")
LANE_TESTS = words("test testl testq cmp cmpl cmpq bt btl btq")
GENERAL_REGISTER = re.compile(r"^%(r[0-9]+[dwb]?|[re]?[abcd]x|[abcd]l|[re]?[sd]il?|[re]?[sb]pl?)$")
FLAG_WRITERS = words("add sub and or xor inc dec neg not adc sbb shl shr sar rol ror bt bts btr btc "
                     "imul mul popcnt lzcnt tzcnt bsf bsr comiss ucomiss comisd ucomisd vcomiss "
                     "vucomiss vcomisd vucomisd ptest vptest vtestps vtestpd kortestw kortestb ktestw")


def register_name(operand):
    """The 64-bit register a general-register operand belongs to (eax, ax, al -> rax), else None."""
    operand = operand.strip()
    if not GENERAL_REGISTER.match(operand):
        return None
    name = operand[1:]
    if re.match(r"r[0-9]+", name):
        return re.match(r"r[0-9]+", name).group(0)
    core = name.lstrip("re")
    core = core[:-1] if core.endswith("l") and core not in ("sil", "dil", "spl", "bpl") else core
    core = {"a": "ax", "b": "bx", "c": "cx", "d": "dx", "sil": "si", "dil": "di", "spl": "sp", "bpl": "bp"}.get(core, core)
    return "r" + core


def split_operands(operands):
    """Operands of an AT&T instruction, split at the commas outside parentheses; comments dropped."""
    operands = operands.split("#")[0].split("<")[0]
    parts, depth, current = [], 0, ""
    for ch in operands:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current.strip())
    return parts


class LaneBranchTracker:
    """Follows, within one function, general registers that hold a vector lane, and flags tested
    from them, and reports a conditional jump on those flags."""

    def __init__(self):
        self.reset()

    def reset(self):
        self.lane_registers = set()
        self.flags_from_lane = None

    def step(self, mnemonic, operands, text):
        ops = split_operands(operands)
        if mnemonic.startswith("j") and mnemonic not in ("jmp", "jmpq"):
            hit = self.flags_from_lane
            self.flags_from_lane = None
            return hit and f"'{hit}' then '{text}' branch on a vector lane"
        if mnemonic in LANE_TESTS:
            tested = [register_name(op) for op in ops]
            lane = [r for r in tested if r in self.lane_registers]
            self.flags_from_lane = f"{mnemonic} {operands.strip()}" if lane else None
            return None
        if mnemonic in FLAG_WRITERS or mnemonic.startswith(("set", "cmov", "call", "ret")):
            self.flags_from_lane = None
        if mnemonic.startswith(("call", "ret")) or mnemonic in ("jmp", "jmpq"):
            self.reset()
            return None
        destination = register_name(ops[-1]) if ops else None
        if destination:
            if mnemonic in LANE_EXTRACTS and any(SIMD_REGISTER.search(op) for op in ops[:-1]):
                self.lane_registers.add(destination)
            else:
                self.lane_registers.discard(destination)
        return None


LINE = re.compile(r"^\s*[0-9a-f]+:\s+(.*)$")
SYMBOL = re.compile(r"^[0-9a-f]+ <(.+)>:$")


def check_object(objdump, path, allowed, lane_branches_allowed=True):
    result = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], capture_output=True, text=True)
    if result.returncode != 0:
        return [f"{path}: objdump failed: {result.stderr.strip()}"]
    problems = []
    symbol = "?"
    lanes = None if lane_branches_allowed else LaneBranchTracker()
    for line in result.stdout.splitlines():
        sym = SYMBOL.match(line)
        if sym:
            symbol = sym.group(1)
            if lanes:
                lanes.reset()
            continue
        m = LINE.match(line)
        if not m:
            continue
        parts = m.group(1).split(None, 1)
        while parts and parts[0].lower() in PREFIXES:
            parts = parts[1].split(None, 1) if len(parts) > 1 else []
        if not parts or parts[0].startswith("("):
            continue
        mnemonic = parts[0].lower()
        operands = parts[1] if len(parts) > 1 else ""
        extension = classify(mnemonic, operands)
        if extension not in allowed:
            problems.append(f"{path}: {symbol}: '{m.group(1).strip()}' needs {extension}")
        lane_branch = lanes and lanes.step(mnemonic, operands, m.group(1).strip())
        if lane_branch:
            problems.append(f"{path}: {symbol}: {lane_branch}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--isa", required=True, help="x86-64, sse2, sse4, avx, avx2, avx512skx, avx512icl, avx512spr")
    parser.add_argument("--no-lane-branches", action="store_true",
                        help="also fail on conditional jumps that test a single vector lane moved "
                             "into a general register (not one tested through movmskps or a mask "
                             "register, nor one copied after its extraction)")
    parser.add_argument("objects", nargs="+")
    args = parser.parse_args()
    allowed = allowed_extensions(args.isa)
    problems = []
    for path in args.objects:
        problems += check_object(args.objdump, path, allowed, not args.no_lane_branches)
    for problem in problems[:200]:
        print(problem)
    if problems:
        print(f"{len(problems)} findings (instructions beyond {args.isa}"
              f"{', branches on vector lanes' if args.no_lane_branches else ''}) in {len(args.objects)} objects")
        return 1
    print(f"{len(args.objects)} objects use only {args.isa} instructions"
          f"{' and branch on no vector lane' if args.no_lane_branches else ''}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
