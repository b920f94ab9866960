#!/usr/bin/env python3
"""Prints where the time of the last build and test run went, per library.

    scripts/ci-times.py [build folder, default build/ci] [--limit seconds] [--start epoch]

Compiling and linking come from the build folder's ninja log (the last build in it), testing
from CTest's log of the last run. Seconds are processor-seconds of each step (with -j 2 the
wall clock is about half their sum); the line below the sum divides them by the thousands of
lines of C++ in src/ and bench/, so that runs of a growing tree compare. The wall-clock phases come from phases.txt, which
scripts/test.sh writes into the build folder; --start (the epoch second .ci/run started) adds
the run's total so far, set against the limit of a CI run.
"""

import argparse
import collections
import json
import os
import re
import sys
import time


def library_of(path):
    """The library a build output or test folder belongs to, from its place under src/:
    src/platform/files/tests/... is platform_files, src/model/CMakeFiles/... is model."""
    parts = path.strip("/").split("/")
    if any(p.endswith("_header_check.dir") for p in parts):
        return "(header check)"
    if "src" in parts:
        parts = parts[parts.index("src") + 1:]
    elif parts and parts[0] == "bench":
        return "bench"
    else:
        return "(build system)"
    name = []
    for i, p in enumerate(parts):
        if p in ("CMakeFiles", "tests") or p.endswith("_autogen") or i == len(parts) - 1:
            break
        name.append(p)
    return "_".join(name) if name else "(build system)"


def last_build(ninja_log):
    """The steps of the last ninja run: (seconds, output, kind). A run starts where the end
    times, which grow within one run, fall back."""
    steps, previous_end = [], -1
    seen = set()
    with open(ninja_log) as f:
        for line in f:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5:
                continue
            start, end, _, output, command_hash = fields
            start, end = int(start), int(end)
            if end < previous_end:
                steps, seen = [], set()
            previous_end = end
            # One step with several outputs is listed once per output.
            key = (start, end, command_hash)
            if key in seen:
                continue
            seen.add(key)
            steps.append((start, end, output))
    result = []
    for start, end, output in steps:
        if output.endswith(".o") or "_autogen" in output:
            kind = "compile"
        elif "CMakeFiles/" in output and not output.endswith((".a", ".so")):
            kind = "compile"  # cmake's own checks (verify_globs and the like)
        else:
            kind = "link"
        result.append(((end - start) / 1000.0, output, kind))
    span = (max(e for _, e, _ in steps) - min(s for s, _, _ in steps)) / 1000.0 if steps else 0.0
    return result, span


def test_times(build_dir):
    """Seconds, folder and result of each CTest entry of the last run. (Reads CTest's log only: running
    ctest, even to list tests, would replace that log.)"""
    log = os.path.join(build_dir, "Testing", "Temporary", "LastTest.log")
    times, folders, results = {}, {}, {}
    if not os.path.exists(log):
        return times, folders, results
    current = None
    with open(log, errors="replace") as f:
        for line in f:
            m = re.match(r"\d+/\d+ Test: (.+)$", line)
            if m:
                current = m.group(1).strip()
                continue
            m = re.match(r"Directory: (.+)$", line)
            if m and current:
                folders[current] = os.path.relpath(m.group(1).strip(), build_dir)
                continue
            m = re.match(r"Test time =\s*([0-9.]+) sec", line)
            if m and current:
                times[current] = float(m.group(1))
                continue
            m = re.match(r"Test (Passed|Failed)", line)
            if m and current:
                results[current] = m.group(1)
                current = None
    return times, folders, results


SOURCE_SUFFIXES = (".cpp", ".h", ".c", ".hpp", ".cxx", ".cc")


def lines_of_code(source_dir):
    """Lines of the program's C and C++ files under src/ and bench/, tests included: what the
    build compiles. Read from the files, so that it counts in any copy of the tree."""
    total = 0
    for top in ("src", "bench"):
        for folder, dirs, files in os.walk(os.path.join(source_dir, top)):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in files:
                if name.endswith(SOURCE_SUFFIXES):
                    with open(os.path.join(folder, name), "rb") as f:
                        total += sum(1 for _ in f)
    return total


def source_dir_of(build_dir):
    """The source tree of a build folder, from its CMake cache; else the tree of this script."""
    cache = os.path.join(build_dir, "CMakeCache.txt")
    if os.path.exists(cache):
        with open(cache, errors="replace") as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_phases(build_dir):
    phases = []
    path = os.path.join(build_dir, "phases.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    phases.append((parts[0], float(parts[1])))
    return phases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_dir", nargs="?", default="build/ci")
    parser.add_argument("--limit", type=float, default=5400.0, help="seconds a CI run may take")
    parser.add_argument("--start", type=float, help="epoch second the CI run started")
    args = parser.parse_args()
    build_dir = os.path.abspath(args.build_dir)

    table = collections.defaultdict(lambda: collections.Counter())
    ninja_log = os.path.join(build_dir, ".ninja_log")
    build_span = 0.0
    if os.path.exists(ninja_log):
        steps, build_span = last_build(ninja_log)
        for seconds, output, kind in steps:
            table[library_of(output)][kind] += seconds
    times, folders, results = test_times(build_dir)
    for name, seconds in times.items():
        table[library_of(folders.get(name, ""))]["test"] += seconds

    if not table:
        print(f"ci-times: no ninja log or test log in {build_dir}")
        return 0
    kinds = ("compile", "link", "test")
    print(f"Processor-seconds per library ({os.path.relpath(build_dir)}: last build, last test run)")
    print(f"{'library':<24}{'compile':>9}{'link':>9}{'test':>9}{'total':>9}")
    total = collections.Counter()
    for library, row in sorted(table.items(), key=lambda item: -sum(item[1].values())):
        total.update(row)
        cells = "".join(f"{row[k]:9.1f}" for k in kinds)
        print(f"{library:<24}{cells}{sum(row.values()):9.1f}")
    cells = "".join(f"{total[k]:9.1f}" for k in kinds)
    print(f"{'sum':<24}{cells}{sum(total.values()):9.1f}")
    lines = lines_of_code(source_dir_of(build_dir))
    if lines:
        per = lambda seconds: 1000.0 * seconds / lines
        cells = "".join(f"{per(total[k]):9.2f}" for k in kinds)
        print(f"{'per 1,000 lines':<24}{cells}{per(sum(total.values())):9.2f}"
              f"   ({lines:,} lines of C++ in src/ and bench/)")

    phases = read_phases(build_dir)
    if phases:
        walls = ", ".join(f"{name} {seconds:.0f} s" for name, seconds in phases)
    else:
        walls = f"build {build_span:.0f} s (ninja log)"
    print(f"Wall clock: {walls}")
    if args.start:
        elapsed = time.time() - args.start
        share = 100.0 * elapsed / args.limit
        print(f"This run so far: {elapsed:.0f} s of the {args.limit:.0f} s limit ({share:.0f}%)")
    if times:
        # The last line restates CTest's verdict, so that the run still closes on it.
        passed = sum(1 for r in results.values() if r == "Passed")
        failed = sum(1 for r in results.values() if r == "Failed")
        print(f"ctest: {passed} passed, {failed} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
