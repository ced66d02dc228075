#!/usr/bin/env python3
"""Disassembles a linked program and checks every function against the instruction set it may use.

The object check reads each object on its own. When the same inline or template function is
compiled under several sets of -m flags, every object holds a copy that passes, and the linker
keeps one of them for all callers: only the linked program shows which copy a caller reaches.

A function whose name lies in a kernel build's namespace may use that build's set; every other
function, the C and C++ runtime included, only baseline x86-64. Functions are found through the
program's COFF symbols: a function runs from its symbol's address to the next symbol or section
start. Sections of the runtime whose local symbols were dropped are named after their section
(".text$<mangled name>"); code under no name at all is checked against baseline.
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_instructions  # noqa: E402  (shares the instruction classes and the sets)

BASELINE = "x86-64"

# objdump spells the bytes F3 0F BC as tzcnt. GCC emits them as `rep bsf` for a trailing-zero
# count on baseline x86-64, where the prefix is ignored: a processor without BMI1 runs them as
# bsf, which gives the same count for every input but zero, and GCC emits it only where the count
# of zero is left undefined. The two cannot be told apart, so tzcnt is accepted everywhere.
SPELLED_AS_REP_BSF = {"tzcnt"}

# Functions outside the kernel builds that use instructions beyond baseline x86-64, each with
# the instructions it may use and the reason that is safe. Names as the demangler prints them.
RUNTIME_EXCEPTIONS = {
    # libstdc++'s std::random_device::_M_init picks these entropy sources only after CPUID
    # reports RDRAND (leaf 1, ECX bit 30) or RDSEED (leaf 7, EBX bit 18).
    "std::(anonymous namespace)::__x86_rdrand(void*)": {"rdrand"},
    "std::(anonymous namespace)::__x86_rdseed(void*)": {"rdseed"},
    "std::(anonymous namespace)::__x86_rdseed_rdrand(void*)": {"rdrand", "rdseed"},
}

SYMBOL = re.compile(r"^([0-9a-f]+) ([tT]) (.+)$")
# A section start; -ffunction-sections and COMDAT sections carry the function's name after it.
SECTION_START = re.compile(r"^\.text(?:\.unlikely|\.startup|\.hot)?(?:[$.](.+))?$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(.*)$")


class Ranges:
    """The program's code as ranges, each starting at an address and named by 0 or more functions."""

    def __init__(self, starts):
        self.addresses = sorted(starts)
        self.names = [starts[a] for a in self.addresses]

    def names_at(self, address):
        index = bisect.bisect_right(self.addresses, address) - 1
        return (index, self.names[index]) if index >= 0 else (-1, [])


def read_ranges(nm, cxxfilt, program):
    """Function ranges from the program's text symbols, names demangled."""
    result = subprocess.run([nm, "--defined-only", program], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{program}: nm failed: {result.stderr.strip()}")
    starts = collections.defaultdict(list)
    for line in result.stdout.splitlines():
        m = SYMBOL.match(line)
        if not m:
            continue
        address, name = int(m.group(1), 16), m.group(3)
        if name.startswith("."):
            section = SECTION_START.match(name)
            if not section:
                continue  # assembler labels inside a function, weak aliases, constructor lists
            starts.setdefault(address, [])  # a boundary even where no function is named
            name = section.group(1)
            if not name:
                continue
        if name not in starts[address]:
            starts[address].append(name)
    mangled = sorted({n for names in starts.values() for n in names})
    result = subprocess.run([cxxfilt], input="\n".join(mangled) + "\n", capture_output=True, text=True)
    demangled_lines = result.stdout.splitlines()
    if result.returncode != 0 or len(demangled_lines) != len(mangled):
        raise SystemExit(f"{cxxfilt} failed: {result.stderr.strip()}")
    demangled = dict(zip(mangled, demangled_lines))
    return Ranges({a: [demangled[n] for n in names] for a, names in starts.items()})


class Rules:
    """Which instructions each function may use."""

    def __init__(self, builds):
        self.baseline = check_instructions.allowed_extensions(BASELINE)
        self.sets = {namespace: check_instructions.allowed_extensions(isa) for namespace, isa in builds.items()}
        alternatives = "|".join(sorted(map(re.escape, builds), key=len, reverse=True)) or r"(?!)"
        self.namespace = re.compile(rf"(?<![\w:])({alternatives})::")

    def builds_of(self, name):
        """Kernel builds whose namespace the name mentions: only that build's sources can produce it,
        whether the function lies in the namespace or is a template instantiated on its types."""
        return set(self.namespace.findall(name))

    def allowed(self, names):
        """Extensions that code named by all these names may use: the strictest of their sets."""
        allowed = None
        for name in names or ["<no name>"]:
            builds = self.builds_of(name)
            sets = [self.sets[b] for b in builds] or [self.baseline]
            for extensions in sets:
                allowed = extensions if allowed is None else allowed & extensions
        return allowed

    @staticmethod
    def excepted(names, mnemonic):
        if mnemonic in SPELLED_AS_REP_BSF:
            return True
        return bool(names) and all(mnemonic in RUNTIME_EXCEPTIONS.get(name, ()) for name in names)


Problem = collections.namedtuple("Problem", "function instruction extension")


class Report:
    def __init__(self):
        self.problems = []
        self.functions_per_build = collections.Counter()
        self.builds_without_functions = []
        self.exceptions_used = collections.Counter()


def parse_instruction(text):
    """Mnemonic and operands of one disassembled instruction, prefixes dropped; None for no instruction."""
    parts = text.split(None, 1)
    while parts and parts[0].lower() in check_instructions.PREFIXES:
        parts = parts[1].split(None, 1) if len(parts) > 1 else []
    if not parts or parts[0].startswith("("):
        return None
    return parts[0].lower(), parts[1] if len(parts) > 1 else ""


def check_program(program, builds, objdump="x86_64-w64-mingw32-objdump", nm="x86_64-w64-mingw32-nm",
                  cxxfilt="x86_64-w64-mingw32-c++filt"):
    """Checks every instruction of the program; builds maps a kernel build's namespace to its set."""
    rules = Rules(builds)
    ranges = read_ranges(nm, cxxfilt, program)
    report = Report()
    for names in ranges.names:
        for build in set().union(*(rules.builds_of(n) for n in names)) if names else ():
            report.functions_per_build[build] += 1
    # A build whose namespace names nothing would let the check pass without looking at its code.
    report.builds_without_functions = sorted(b for b in builds if report.functions_per_build[b] == 0)

    result = subprocess.run([objdump, "-d", "--no-show-raw-insn", program], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{program}: objdump failed: {result.stderr.strip()}")
    allowed_by_range = {}
    for line in result.stdout.splitlines():
        m = INSTRUCTION.match(line)
        if not m:
            continue
        instruction = parse_instruction(m.group(2))
        if instruction is None:
            continue
        extension = check_instructions.classify(*instruction)
        if extension == "base":
            continue
        index, names = ranges.names_at(int(m.group(1), 16))
        if index not in allowed_by_range:
            allowed_by_range[index] = rules.allowed(names)
        if extension in allowed_by_range[index]:
            continue
        function = " = ".join(names) or f"<no name at {m.group(1)}>"
        if rules.excepted(names, instruction[0]):
            report.exceptions_used[(function, instruction[0])] += 1
        else:
            report.problems.append(Problem(function, m.group(2).strip(), extension))
    return report


def parse_build(text):
    namespace, sep, isa = text.partition("=")
    if not sep or not namespace or not isa:
        raise argparse.ArgumentTypeError(f"expected namespace=isa, got {text!r}")
    check_instructions.allowed_extensions(isa)
    return namespace, isa


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--objdump", default="x86_64-w64-mingw32-objdump")
    parser.add_argument("--nm", default="x86_64-w64-mingw32-nm")
    parser.add_argument("--cxxfilt", default="x86_64-w64-mingw32-c++filt")
    parser.add_argument("--build", type=parse_build, action="append", default=[], metavar="NAMESPACE=ISA",
                        help="a kernel build's namespace and its instruction set; repeat for each build")
    parser.add_argument("program")
    args = parser.parse_args()
    builds = dict(args.build)

    report = check_program(args.program, builds, args.objdump, args.nm, args.cxxfilt)
    failed = False
    for problem in report.problems[:200]:
        print(f"{problem.function}: '{problem.instruction}' needs {problem.extension}")
    if report.problems:
        functions = len({p.function for p in report.problems})
        print(f"{len(report.problems)} instructions in {functions} functions beyond the set they may use")
        failed = True
    for namespace, isa in sorted(builds.items()):
        print(f"{namespace}: {report.functions_per_build[namespace]} functions checked against {isa}")
    for namespace in report.builds_without_functions:
        print(f"{namespace}: no function of this build in {args.program}")
        failed = True
    for (function, mnemonic), count in sorted(report.exceptions_used.items()):
        print(f"accepted: {function}: {mnemonic} x{count}")
    if not failed:
        print(f"{args.program}: every function uses only its own instruction set")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
