#!/usr/bin/env python3
"""Fails when a C++ file includes a header of a higher layer than its own.

Layers, lowest first: platform, board, eval, movegen, search, smp, engine (the folders of src/),
then bench/ and tests/ above them all. A file may include headers of its own layer and of those
below; a lower layer reaches up only through a hook it declares and a higher one defines. An
include is placed by the file it names (looked up beside the including file, then in src/,
tests/ and bench/, as the build's include paths do), or by its first folder when no such file
is tracked. A folder of src/ that is not in the order fails too, so a new one is placed on
purpose.

  layers.py [--root DIR]
"""

import argparse
import os
import posixpath
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cxx_sources  # noqa: E402

ORDER = ["platform", "board", "eval", "movegen", "search", "smp", "engine"]
TOP = ["bench", "tests"]  # above every src/ layer, side by side
RANK = {name: rank for rank, name in enumerate(ORDER)} | {name: len(ORDER) for name in TOP}
FOLDERS = ["src", "bench", "tests"]
SEARCH_PATH = ["src", "tests", "bench"]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(path):
    """The folder that places a repository path: its folder of src/, or its first one."""
    parts = path.split("/")
    return parts[1] if parts[0] == "src" and len(parts) > 2 else parts[0]


def layer_of(path):
    """The layer of a repository path, or None when its folder is not in the order."""
    folder = folder_of(path)
    if folder in TOP:
        return folder
    return folder if path.startswith("src/") and folder in RANK else None


def place(include, includer, known):
    """(layer or None, folder) of an include written in the file includer."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(includer), include))
    for candidate in [beside] + [posixpath.normpath(f"{base}/{include}") for base in SEARCH_PATH]:
        if candidate in known:
            return layer_of(candidate), folder_of(candidate)
    folder = include.split("/")[0] if "/" in include else None
    return (folder if folder in RANK else None), folder


def check(root):
    files = cxx_sources.sources(root, FOLDERS)
    known = set(files)
    problems = []
    includes = 0
    for path in files:
        own = layer_of(path)
        if own is None:
            problems.append(f"{path}:1: {folder_of(path)} is not a known layer: "
                            f"place the folder in the order of {os.path.basename(__file__)}")
            continue
        for number, line in cxx_sources.live_lines(cxx_sources.read(root, path)):
            match = INCLUDE.match(line)
            if not match:
                continue
            includes += 1
            include = match.group(1)
            target, folder = place(include, path, known)
            if target is None and folder is None:
                problems.append(f'{path}:{number}: {own} includes a header found in no layer: "{include}"')
            elif target is None:
                problems.append(f'{path}:{number}: {own} includes {folder}, which is not a known layer: '
                                f'"{include}"')
            elif RANK[target] > RANK[own]:
                problems.append(f'{path}:{number}: {own} includes {target}: "{include}"')
    if not files:
        problems.append(f"{root}: no C++ sources under {', '.join(FOLDERS)}")
    return cxx_sources.finish("layers", problems,
                              f"layers: {len(files)} files, {includes} includes read, none reaches "
                              "a higher layer")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=cxx_sources.default_root(),
                        help="the tree to check (default: this repository)")
    return check(parser.parse_args().root)


if __name__ == "__main__":
    sys.exit(main())
