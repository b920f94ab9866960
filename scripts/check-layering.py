#!/usr/bin/env python3
"""The layering check: every include goes down the library order of src/CMakeLists.txt.

Reads the manifest that CMake writes at configure time (cmake/Layering.cmake: every target
under src/ in configure order, with its folder, links, sources and include folders) and the
quoted includes of every file under src/, and reports:

  - a library that includes a library it does not list in its DEPS or PRIVATE_DEPS, or whose
    header includes one listed only under PRIVATE_DEPS (users of the header need it too);
  - a library that includes a library configured after it (up or sideways in the order);
  - a library that includes test code;
  - a library whose DEPS name a library configured after it, or one it includes nothing of;
    an interface library in DEPS (such as model, which stands for the model's topic libraries)
    stands for the libraries it links;
  - test code or a program that includes a library its program does not link (directly or
    through public links), or a test folder whose test kit it does not link. The test helpers
    of src/platform/testing are open to every test.

Include paths are rooted at src/ for every library, so the compiler would accept an include of
any folder: this check is what keeps a library's public root to its own folder and those
below. Exit status 0 when the tree is clean, 1 with one line per problem otherwise.

    check-layering.py --root <source tree> --manifest <build>/layering.tsv
"""

import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
HEADER_SUFFIXES = (".h", ".hpp")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".cxx", ".c")
# The test helpers every test may include; a helper with compiled code must still be linked,
# which the linker enforces.
TEST_SUPPORT = "src/platform/testing/"


class Target:
    def __init__(self, fields, index):
        name, kind, folder, public, private, sources, includes = (fields + [""] * 7)[:7]
        self.name = name
        self.kind = kind
        self.folder = folder
        self.public = [x for x in public.split(";") if x]
        self.private = [x for x in private.split(";") if x]
        self.sources = [x for x in sources.split(";") if x]
        self.includes = [x for x in includes.split(";") if x]
        self.index = index
        parts = folder.split("/")
        self.in_tests = "tests" in parts
        # A library of the layering: a static library outside the test folders.
        self.layered = kind == "STATIC_LIBRARY" and not self.in_tests and parts[0] == "src"


def read_manifest(path):
    targets = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if line:
                fields = line.split("\t")
                targets[fields[0]] = Target(fields, len(targets))
    return targets


def tests_folder(path):
    """The nearest folder named tests that holds the path, or None."""
    parts = path.split("/")
    for i in range(len(parts) - 2, -1, -1):
        if parts[i] == "tests":
            return "/".join(parts[: i + 1])
    return None


class Layering:
    def __init__(self, root, targets):
        self.root = root
        self.targets = targets
        self.libraries = [t for t in targets.values() if t.layered]
        self.order = {t.name: i for i, t in enumerate(self.libraries)}
        self.problems = []
        self._resolved = {}
        self._is_file = {}
        self._include_lines = {}
        self.owner_by_source = {}
        for t in targets.values():
            for source in t.sources:
                # A layered library keeps its own files even when a program lists them too.
                if source not in self.owner_by_source or t.layered:
                    self.owner_by_source[source] = t.name
        self.owner_cache = {}

    # ---- who owns a file ---------------------------------------------------------------------
    def owner(self, path):
        """The unit a file belongs to: a target's name, or "tests:<folder>" for test code."""
        if path in self.owner_cache:
            return self.owner_cache[path]
        unit = self._owner(path)
        self.owner_cache[path] = unit
        return unit

    def _owner(self, path):
        tests = tests_folder(path)
        if tests:
            return "tests:" + tests
        if path in self.owner_by_source:
            return self.owner_by_source[path]
        folder, name = os.path.split(path)
        stem = os.path.splitext(name)[0]
        # A header belongs with the source of the same name beside it.
        for suffix in (".cpp", ".cc", ".c"):
            sibling = f"{folder}/{stem}{suffix}"
            if sibling in self.owner_by_source:
                return self.owner_by_source[sibling]
        # Otherwise the first library configured for the deepest folder that holds it.
        best = None
        for t in self.libraries:
            if path.startswith(t.folder + "/") and (best is None or len(t.folder) > len(best.folder)):
                best = t
        return best.name if best else None

    # ---- what a unit may include ---------------------------------------------------------------
    def public_closure(self, name, seen=None):
        seen = set() if seen is None else seen
        if name in seen or name not in self.targets:
            return seen
        seen.add(name)
        for dep in self.targets[name].public:
            self.public_closure(dep, seen)
        return seen

    def link_closure(self, names):
        """What code linking `names` may include: those and, through them, their public links."""
        allowed = set()
        for name in names:
            t = self.targets.get(name)
            if not t:
                continue
            allowed.add(name)
            for dep in t.public + t.private:
                allowed |= self.public_closure(dep)
        return allowed

    def expand(self, names):
        """Names with every interface library replaced by what it links (and kept itself)."""
        out, stack = [], list(names)
        while stack:
            name = stack.pop(0)
            if name in out:
                continue
            out.append(name)
            t = self.targets.get(name)
            if t and t.kind == "INTERFACE_LIBRARY" and not t.in_tests:
                stack.extend(t.public)
        return out

    def test_targets(self, folder):
        return [t for t in self.targets.values() if t.folder == folder or t.folder.startswith(folder + "/")]

    # ---- resolving an include ----------------------------------------------------------------------
    def resolve(self, including, text, extra_roots):
        # Most includes are resolved many times (a header is read for every file that includes
        # it): the answers and the file tests are remembered.
        key = (os.path.dirname(including), text, tuple(extra_roots))
        if key not in self._resolved:
            candidates = [os.path.normpath(os.path.join(key[0], text)), "src/" + text]
            candidates += [os.path.normpath(os.path.join(r, text)) for r in extra_roots]
            self._resolved[key] = next((c for c in candidates if self.is_file(c)), None)
        return self._resolved[key]

    def is_file(self, path):
        if path not in self._is_file:
            self._is_file[path] = os.path.isfile(os.path.join(self.root, path))
        return self._is_file[path]

    # ---- the checks ------------------------------------------------------------------------------
    def report(self, text):
        self.problems.append(text)

    def check(self):
        self.check_deps_order()
        used = defaultdict(set)
        for path in self.files():
            unit = self.owner(path)
            if unit is None:
                continue
            if unit.startswith("tests:"):
                self.check_test_file(path, unit[len("tests:"):])
            elif self.targets[unit].layered:
                self.check_library_file(path, self.targets[unit], used)
            else:
                self.check_program_file(path, self.targets[unit])
        self.check_unused_deps(used)
        return self.problems

    def files(self):
        for folder, dirs, names in os.walk(os.path.join(self.root, "src"), followlinks=True):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), self.root)

    def includes_of(self, path, extra_roots):
        if path not in self._include_lines:
            with open(os.path.join(self.root, path), encoding="utf-8", errors="replace") as stream:
                text = stream.read()
            self._include_lines[path] = [(number, m.group(1)) for number, m in
                                         ((n, INCLUDE.match(line)) for n, line in enumerate(text.split("\n"), 1)) if m]
        for number, included in self._include_lines[path]:
            target = self.resolve(path, included, extra_roots)
            if target:
                yield number, included, target

    def check_deps_order(self):
        for lib in self.libraries:
            for listed in lib.public + lib.private:
                for dep in self.expand([listed]):
                    if dep in self.order and self.order[dep] >= self.order[lib.name]:
                        named = dep if dep == listed else f"{listed} (which links {dep})"
                        self.report(f"{lib.folder}: {lib.name} lists {named} in its DEPS, which comes after it "
                                    f"in the library order of src/CMakeLists.txt")

    def check_library_file(self, path, lib, used):
        deps = set(self.expand(lib.public + lib.private))
        public = set(self.expand(lib.public))
        for number, text, target in self.includes_of(path, []):
            other = self.owner(target)
            if other is None or other == lib.name:
                continue
            where = f"{path}:{number}: {lib.name} includes \"{text}\""
            if other.startswith("tests:"):
                self.report(f"{where}, which is test code")
                continue
            used[lib.name].add(other)
            if other in self.order and self.order[other] > self.order[lib.name]:
                self.report(f"{where} of {other}, which comes after {lib.name} in the library order "
                            f"(an upward or sideways include)")
            elif other not in deps:
                self.report(f"{where} of {other}, which is not in its DEPS")
            elif path.endswith(HEADER_SUFFIXES) and other not in public:
                self.report(f"{where} in a header, but lists {other} only under PRIVATE_DEPS")

    def check_unused_deps(self, used):
        for lib in self.libraries:
            for dep in lib.public + lib.private:
                if dep in self.order and dep not in used[lib.name]:
                    self.report(f"{lib.folder}: {lib.name} lists {dep} in its DEPS but includes nothing of it")

    def check_linked_includes(self, path, what, links):
        allowed = self.link_closure(links)
        roots = [r for name in allowed for r in self.targets[name].includes]
        for number, text, target in self.includes_of(path, roots):
            other = self.owner(target)
            if other is None or other in allowed or target.startswith(TEST_SUPPORT):
                continue
            where = f"{path}:{number}: {what} includes \"{text}\""
            if other.startswith("tests:"):
                folder = other[len("tests:"):]
                if path.startswith(folder + "/"):
                    continue
                if not any(t.name in allowed for t in self.test_targets(folder)):
                    self.report(f"{where} of {folder}, whose test kit it does not link")
            else:
                self.report(f"{where} of {other}, which its program does not link")

    def check_test_file(self, path, folder):
        links = [t.name for t in self.test_targets(folder)]
        # The library whose tests these are comes with them.
        parent = self.owner(os.path.dirname(folder) + "/CMakeLists.txt")
        if parent:
            links.append(parent)
        self.check_linked_includes(path, "test code", links)

    def check_program_file(self, path, program):
        self.check_linked_includes(path, program.name, [program.name])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True, help="the source tree (holds src/)")
    parser.add_argument("--manifest", required=True, help="the layering manifest CMake wrote")
    args = parser.parse_args()
    targets = read_manifest(args.manifest)
    if not any(t.layered for t in targets.values()):
        print(f"{args.manifest}: no libraries in the manifest", file=sys.stderr)
        return 2
    problems = Layering(os.path.abspath(args.root), targets).check()
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
