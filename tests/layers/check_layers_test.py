#!/usr/bin/env python3
"""The layering check on small planted trees: each rule fails with the file,
the line and the rule, and a tree that keeps the order passes."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"

TABLES = """# Architecture

## Layers

| level | folder | system headers | holds |
|---|---|---|---|
| 0 | `engine/core` | - | objects |
| 1 | `engine/platform` | posix | the device |
| 0 | `game/core` | - | helpers |
| 1 | `game/crowd` | - | the crowd |
| 2 | `game/ui` | - | the panels |
| 0 | `apps` | - | the executable |

## Other
| 9 | `game/ignored` | - | a table outside the layers section |
"""


class LayerCheck(unittest.TestCase):
    def tree(self, files):
        root = pathlib.Path(self.tmp.name)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(TABLES)
        for path, text in files.items():
            p = root / path
            p.parent.mkdir(parents=True, exist_ok=True)
            p.write_text(text)
        return root

    def run_check(self, root):
        r = subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)],
                           capture_output=True, text=True)
        return r.returncode, r.stdout

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_tree_in_order_passes(self):
        root = self.tree({
            "engine/core/Object.h": "#pragma once\n#include <vector>\n",
            "engine/platform/File.cpp": '#include "engine/core/Object.h"\n#include <unistd.h>\n',
            "game/crowd/Crowd.cpp": '#include "game/core/Event.h"\n#include "engine/core/Object.h"\n',
            "game/ui/Hud.cpp": '#include "game/crowd/Crowd.h"\n#include "game/ui/Hud.h"\n',
            "apps/main.cpp": '#include "game/ui/Hud.h"\n',
        })
        code, out = self.run_check(root)
        self.assertEqual(code, 0, out)

    def test_each_rule_names_the_file_the_line_and_the_rule(self):
        cases = [
            ("game/crowd/Crowd.cpp", '// comment\n#include "game/ui/Hud.h"\n', 2,
             "game/crowd (level 1) may include only lower levels, and game/ui is level 2"),
            ("engine/core/Object.cpp", '#include "game/crowd/Crowd.h"\n', 1,
             "the engine never includes game/"),
            ("game/ui/Hud.cpp", '#include "apps/Options.h"\n', 1, "the game never includes apps/"),
            ("game/ui/Hud.cpp", "#include <sys/file.h>\n", 1,
             "posix headers belong in the platform layer, not in game/ui"),
            ("game/extra/Thing.cpp", "int x;\n", 1, "its folder has no row in the layer tables"),
            ("game/ui/Hud.cpp", '#include "game/ignored/X.h"\n', 1,
             "game/ignored/X.h is in no folder of the layer tables"),
        ]
        for path, text, line, rule in cases:
            with self.subTest(rule=rule):
                self.tmp.cleanup()
                self.tmp = tempfile.TemporaryDirectory()
                code, out = self.run_check(self.tree({path: text}))
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:{line}: ", out)
                self.assertIn(rule, out)


if __name__ == "__main__":
    unittest.main()
