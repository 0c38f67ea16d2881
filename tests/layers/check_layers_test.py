"""scripts/check-layers against the real tree, a copy of it with one planted include,
and small fixture trees, one case a row."""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
CHECK = SOURCE / "scripts" / "check-layers"


def run_check(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


# (what, file, its first line, exit status, a text the report holds)
FIXTURES = [
    ("a lower floor", "engine/Effect.cpp", '#include "dsp/Delay.h"', 0, "every include"),
    ("its own folder", "engine/Effect.cpp", '#include "engine/Effect.h"', 0, "every include"),
    ("a system header", "lv2/Plugin.cpp", "#include <lv2/core/lv2.h>", 0, "every include"),
    ("a header beside it", "tests/cli/A.cpp", '#include "TempFolder.h"', 0, "every include"),
    ("a higher floor", "dsp/Delay.h", '#include "engine/Effect.h"',
     1, 'dsp/Delay.h:1: dsp/ (units) includes engine/ (effect), a higher floor'),
    ("a higher front end", "lv2/Plugin.cpp", '#  include "editor/Window.h"',
     1, "lv2/Plugin.cpp:1: lv2/ (LV2 plug-in) includes editor/ (editor), a higher floor"),
    ("a peer", "bitmap/Image.cpp", '#include "dsp/Delay.h"',
     1, "bitmap/Image.cpp:1: bitmap/ (units) includes dsp/ (units), a peer"),
    ("the tests from the product", "cli/Tool.cpp", '#include "tests/support/Rig.h"',
     1, "cli/ (tool) includes tests/ (checks), a higher floor"),
    ("a folder with no floor", "engine/Effect.cpp", '#include "gui/Panel.h"',
     1, "engine/Effect.cpp:1: includes gui/, a folder with no floor"),
    ("a source in a folder with no floor", "gui/Panel.cpp", '#include "dsp/Delay.h"',
     1, "gui/Panel.cpp: folder gui/ has no floor"),
]


class CheckLayers(unittest.TestCase):
    def test_the_tree_as_it_is_passes(self):
        status, report = run_check(SOURCE)
        self.assertEqual(status, 0, report)

    def test_a_planted_upward_include_in_a_copy_of_the_tree_fails(self):
        with tempfile.TemporaryDirectory() as scratch:
            copy = pathlib.Path(scratch) / "tree"
            shutil.copytree(SOURCE, copy, ignore=shutil.ignore_patterns(".git", "build*", "resources", "docs"))
            target = copy / "dsp" / "SmoothDelay.h"
            lines = target.read_text().splitlines(keepends=True)
            lines.insert(2, '#include "cli/CommandRegistry.h"\n')
            target.write_text("".join(lines))
            status, report = run_check(copy)
            self.assertEqual(status, 1, report)
            self.assertIn('dsp/SmoothDelay.h:3: dsp/ (units) includes cli/ (tool), a higher floor', report)
            self.assertEqual(len([l for l in report.splitlines() if ": " in l and "check-layers" not in l]), 1, report)

    def test_fixture_trees(self):
        for what, name, line, status, text in FIXTURES:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                root = pathlib.Path(scratch)
                (root / name).parent.mkdir(parents=True)
                (root / name).write_text(line + "\nint x;\n")
                got_status, report = run_check(root)
                self.assertEqual(got_status, status, report)
                self.assertIn(text, report)


if __name__ == "__main__":
    unittest.main(verbosity=2)
