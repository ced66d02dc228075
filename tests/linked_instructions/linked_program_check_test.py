#!/usr/bin/env python3
"""The linked-program check on small programs: which functions it flags, and which it lets pass."""
import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_linked_program  # noqa: E402

TOOLS = {}
PROGRAMS = {}

BUILD_FUNCTION = "zp_fixture_avx2::addLanes(int*, int const*, int const*)"
STRAY_FUNCTION = "addLanesOutsideBuilds(int*, int const*, int const*)"


class LinkedProgramCheck(unittest.TestCase):
    def flagged(self, program, builds):
        report = check_linked_program.check_program(PROGRAMS[program], builds, **TOOLS)
        return report, {problem.function for problem in report.problems}

    def test_flags_exactly_the_functions_beyond_their_set(self):
        cases = [
            # program, the stand-in build's set, functions the check must flag
            ("clean", "avx2", set()),
            ("clean", "avx", {BUILD_FUNCTION}),          # a build's functions are held to its own set
            ("stray", "avx2", {STRAY_FUNCTION}),         # outside every build: baseline x86-64
        ]
        for program, isa, expected in cases:
            with self.subTest(program=program, isa=isa):
                _, flagged = self.flagged(program, {"zp_fixture_avx2": isa})
                self.assertEqual(flagged, expected)

    def test_names_the_stray_instruction_and_its_extension(self):
        report, _ = self.flagged("stray", {"zp_fixture_avx2": "avx2"})
        found = {(p.instruction.split()[0], p.extension) for p in report.problems}
        self.assertIn(("vpaddd", "avx2"), found)
        self.assertIn(("vmovdqu", "avx"), found)

    def test_names_a_build_without_functions(self):
        # A misspelt or renamed namespace would otherwise leave its build unchecked.
        report, _ = self.flagged("clean", {"zp_fixture_avx2": "avx2", "zp_fixture_avx": "avx"})
        self.assertEqual(report.functions_per_build["zp_fixture_avx2"], 1)
        self.assertEqual(report.builds_without_functions, ["zp_fixture_avx"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for tool in ("objdump", "nm", "cxxfilt"):
        parser.add_argument(f"--{tool}", required=True)
    for program in ("clean", "stray"):
        parser.add_argument(f"--{program}", required=True)
    args = parser.parse_args()
    TOOLS.update(objdump=args.objdump, nm=args.nm, cxxfilt=args.cxxfilt)
    PROGRAMS.update(clean=args.clean, stray=args.stray)
    unittest.main(argv=[sys.argv[0], "-v"])
