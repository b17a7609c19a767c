#!/usr/bin/env python3
"""Checks every #include of engine/, game/ and apps/ against the layer order
written in docs/architecture.md (the tables under "## Layers").

Rules:
  - engine never includes game or apps; game never includes apps;
  - a module includes only modules of a lower level (its own folder freely);
  - system and browser headers stand only where the tables allow them.
Prints one line per fault (file:line: the include, the rule) and exits 1.

  scripts/check-layers.py [--root DIR]
"""
import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# System and browser headers, by the family the layer tables name.
FAMILIES = {
    "sdl": re.compile(r"^SDL2?/|^SDL[_.]"),
    "gl": re.compile(r"^(GLES\d?|EGL|GL)/"),
    "al": re.compile(r"^AL/"),
    "emscripten": re.compile(r"^emscripten(\.h|/)"),
    "posix": re.compile(r"^(sys/|unistd\.h$|pwd\.h$|ifaddrs\.h$|fcntl\.h$|dlfcn\.h$|netinet/|arpa/|net/|"
                        r"poll\.h$|signal\.h$|termios\.h$)"),
    "android": re.compile(r"^(android/|jni\.h$)"),
}


def read_tables(doc: pathlib.Path):
    """Rows of the layer tables: | level | folder | system headers | holds |"""
    layers = {}
    in_layers = False
    for line in doc.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_layers = line.strip() == "## Layers"
            continue
        if not in_layers or not line.startswith("|"):
            continue
        cells = [c.strip().strip("`") for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not cells[0].isdigit():
            continue
        families = {f.strip() for f in cells[2].split(",") if f.strip() and f.strip() != "-"}
        unknown = families - FAMILIES.keys()
        if unknown:
            raise SystemExit(f"{doc}: unknown header family {sorted(unknown)} for {cells[1]}")
        layers[cells[1].rstrip("/")] = (int(cells[0]), families)
    if not layers:
        raise SystemExit(f"{doc}: no layer tables under '## Layers'")
    return layers


def module_of(path: str, layers):
    """The longest table folder that holds this path (engine/platform/web before engine/platform)."""
    best = None
    for folder in layers:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def top(path: str) -> str:
    return path.split("/", 1)[0]


def check(root: pathlib.Path):
    layers = read_tables(root / "docs" / "architecture.md")
    faults = []
    for tree in ("engine", "game", "apps"):
        for f in sorted((root / tree).rglob("*")):
            if f.suffix not in (".h", ".hpp", ".cpp", ".cc", ".c", ".mm") or not f.is_file():
                continue
            rel = f.relative_to(root).as_posix()
            mine = module_of(rel, layers)
            if mine is None:
                faults.append(f"{rel}:1: its folder has no row in the layer tables of docs/architecture.md")
                continue
            level, allowed = layers[mine]
            for n, line in enumerate(f.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, target = m.groups()
                where = f"{rel}:{n}: #include {kind}{target}{'>' if kind == '<' else chr(34)}"
                if kind == '"' and top(target) in ("engine", "game", "apps"):
                    if top(rel) == "engine" and top(target) in ("game", "apps"):
                        faults.append(f"{where}: the engine never includes {top(target)}/")
                        continue
                    if top(rel) == "game" and top(target) == "apps":
                        faults.append(f"{where}: the game never includes apps/")
                        continue
                    theirs = module_of(target, layers)
                    if theirs is None:
                        faults.append(f"{where}: {target} is in no folder of the layer tables")
                        continue
                    if theirs == mine or mine.startswith(theirs + "/") or theirs.startswith(mine + "/"):
                        continue  # within one module (a backend and its module)
                    if top(theirs) != top(mine):
                        continue  # apps over game over engine: checked above
                    if layers[theirs][0] >= level:
                        faults.append(f"{where}: {mine} (level {level}) may include only lower "
                                      f"levels, and {theirs} is level {layers[theirs][0]}")
                    continue
                if kind == "<":
                    for family, pattern in FAMILIES.items():
                        if pattern.search(target) and family not in allowed:
                            faults.append(f"{where}: {family} headers belong in the platform layer, "
                                          f"not in {mine}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=str(pathlib.Path(__file__).resolve().parent.parent))
    root = pathlib.Path(parser.parse_args().root)
    faults = check(root)
    for f in faults:
        print(f)
    if faults:
        print(f"layers: {len(faults)} include(s) against the order in docs/architecture.md")
        return 1
    print("layers: every include follows the order in docs/architecture.md")
    return 0


if __name__ == "__main__":
    sys.exit(main())
