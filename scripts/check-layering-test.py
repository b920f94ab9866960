#!/usr/bin/env python3
"""Tests of scripts/check-layering.py: the check fails on includes planted against the layering,
in a small tree of three libraries and in the real tree, and passes on the small tree as built.

    check-layering-test.py [--root <source tree> --manifest <build>/layering.tsv]

Without --root and --manifest only the small tree is used.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-layering.py")
REAL = {}

# The small tree: base <- mid <- top in the library order; mid links base publicly, top links
# mid publicly and base privately; top has a test program that links top.
MANIFEST = [
    ("base", "STATIC_LIBRARY", "src/base", "", "", "src/base/Base.cpp", "src"),
    ("mid", "STATIC_LIBRARY", "src/mid", "base", "", "src/mid/Mid.cpp", "src"),
    ("top", "STATIC_LIBRARY", "src/top", "mid", "base", "src/top/Top.cpp", "src"),
    ("top_tests", "EXECUTABLE", "src/top/tests", "", "top", "src/top/tests/TopTest.cpp", ""),
]
FILES = {
    "src/base/Base.h": "#pragma once\n",
    "src/base/Base.cpp": '#include "base/Base.h"\n',
    "src/mid/Mid.h": '#pragma once\n#include "base/Base.h"\n',
    "src/mid/Mid.cpp": '#include "mid/Mid.h"\n',
    "src/top/Top.h": '#pragma once\n#include "mid/Mid.h"\n',
    "src/top/Top.cpp": '#include "top/Top.h"\n#include "base/Base.h"\n#include <vector>\n',
    "src/top/tests/TopTest.cpp": '#include "top/Top.h"\n#include "base/Base.h"\n#include "Helper.h"\n',
    "src/top/tests/Helper.h": "#pragma once\n",
}


def run_check(root, manifest):
    result = subprocess.run([sys.executable, CHECK, "--root", root, "--manifest", manifest],
                            capture_output=True, text=True)
    return result.returncode, result.stdout


class SmallTree(unittest.TestCase):
    def build(self, files=None, manifest=None):
        root = tempfile.mkdtemp(prefix="layering-")
        self.addCleanup(shutil.rmtree, root)
        for path, text in {**FILES, **(files or {})}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as stream:
                stream.write(text)
        manifest_path = os.path.join(root, "layering.tsv")
        with open(manifest_path, "w") as stream:
            for row in manifest or MANIFEST:
                stream.write("\t".join(row) + "\n")
        return run_check(root, manifest_path)

    def test_the_tree_as_built_passes(self):
        self.assertEqual(self.build(), (0, ""))

    def test_planted_includes_fail(self):
        cases = [
            ("an upward include", {"src/base/Base.cpp": '#include "base/Base.h"\n#include "top/Top.h"\n'},
             None, "src/base/Base.cpp:2: base includes \"top/Top.h\" of top, which comes after base"),
            ("a sideways include in a header", {"src/mid/Mid.h": '#pragma once\n#include "top/Top.h"\n'},
             None, "which comes after mid in the library order"),
            ("a lower library missing from DEPS",
             {"src/mid/Mid.cpp": '#include "mid/Mid.h"\n'},
             [MANIFEST[0], ("mid", "STATIC_LIBRARY", "src/mid", "", "", "src/mid/Mid.cpp", "src")] + MANIFEST[2:],
             "mid includes \"base/Base.h\" of base, which is not in its DEPS"),
            ("a header using a private link", {"src/top/Top.h": '#pragma once\n#include "base/Base.h"\n'},
             None, "in a header, but lists base only under PRIVATE_DEPS"),
            ("library code including test code", {"src/top/Top.cpp": '#include "top/tests/Helper.h"\n'},
             None, "which is test code"),
            ("test code including what its program does not link",
             {"src/base/tests/BaseTest.cpp": '#include "mid/Mid.h"\n'},
             MANIFEST + [("base_tests", "EXECUTABLE", "src/base/tests", "", "base", "src/base/tests/BaseTest.cpp", "")],
             "test code includes \"mid/Mid.h\" of mid, which its program does not link"),
        ]
        for what, files, manifest, expected in cases:
            with self.subTest(what):
                status, output = self.build(files, manifest)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)

    def test_deps_against_the_order_or_unused_fail(self):
        upward = [("base", "STATIC_LIBRARY", "src/base", "top", "", "src/base/Base.cpp", "src")] + MANIFEST[1:]
        status, output = self.build(manifest=upward)
        self.assertEqual(status, 1)
        self.assertIn("base lists top in its DEPS, which comes after it", output)
        status, output = self.build({"src/top/Top.cpp": '#include "top/Top.h"\n'})
        self.assertEqual(status, 1)
        self.assertIn("top lists base in its DEPS but includes nothing of it", output)

    def test_an_interface_library_stands_for_what_it_links(self):
        # "all" links base and mid; top lists only "all" and may include both, but a library
        # below mid that lists "all" names mid, which comes after it.
        grouped = [MANIFEST[0], MANIFEST[1], ("all", "INTERFACE_LIBRARY", "src", "base;mid", "", "", "src"),
                   ("top", "STATIC_LIBRARY", "src/top", "all", "", "src/top/Top.cpp", "src"), MANIFEST[3]]
        self.assertEqual(self.build(manifest=grouped), (0, ""))
        below = [MANIFEST[0], ("mid", "STATIC_LIBRARY", "src/mid", "all", "", "src/mid/Mid.cpp", "src")] + grouped[2:]
        status, output = self.build(manifest=below)
        self.assertEqual(status, 1)
        self.assertIn("mid lists all (which links mid) in its DEPS, which comes after it", output)


@unittest.skipUnless(REAL or "--root" in sys.argv, "needs the source tree and its manifest")
class RealTree(unittest.TestCase):
    def overlay(self, copied=("base",)):
        """A tree whose src/ links to the real folders, with the named model folders (model/base)
        copied so that a file can be planted in them without touching the real tree."""
        root = tempfile.mkdtemp(prefix="layering-real-")
        self.addCleanup(shutil.rmtree, root)
        real_src = os.path.join(REAL["root"], "src")
        os.makedirs(os.path.join(root, "src", "model"))
        for name in os.listdir(real_src):
            if name != "model":
                os.symlink(os.path.join(real_src, name), os.path.join(root, "src", name))
        for name in os.listdir(os.path.join(real_src, "model")):
            source = os.path.join(real_src, "model", name)
            target = os.path.join(root, "src", "model", name)
            if name in copied:
                shutil.copytree(source, target)
            else:
                os.symlink(source, target)
        return root

    def test_a_cycle_between_model_topic_libraries_fails(self):
        # The wave views lie above the model's core (projects, tracks...): a core file that
        # includes them closes a cycle, as the close code once did.
        root = self.overlay(copied=("base", "projects"))
        with open(os.path.join(root, "src", "model", "projects", "Planted.cpp"), "w") as stream:
            stream.write('#include "model/projects/ProjektClose.h"\n#include "model/waveviews/WaveView.h"\n')
        status, output = run_check(root, REAL["manifest"])
        self.assertEqual(status, 1)
        self.assertIn("src/model/projects/Planted.cpp:2: model_core includes \"model/waveviews/WaveView.h\" of "
                      "model_waveviews, which comes after model_core", output)

    def test_an_upward_include_in_the_lowest_model_library_fails(self):
        root = self.overlay()
        self.assertEqual(run_check(root, REAL["manifest"])[0], 0)
        with open(os.path.join(root, "src", "model", "base", "Planted.cpp"), "w") as stream:
            stream.write('#include "model/base/Memory.h"\n#include "playback/MixerChannel.h"\n')
        status, output = run_check(root, REAL["manifest"])
        self.assertEqual(status, 1)
        self.assertIn("src/model/base/Planted.cpp:2: model_base includes \"playback/MixerChannel.h\" of playback, "
                      "which comes after model_base", output)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--root")
    parser.add_argument("--manifest")
    args, rest = parser.parse_known_args()
    if args.root and args.manifest:
        REAL.update(root=os.path.abspath(args.root), manifest=os.path.abspath(args.manifest))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
