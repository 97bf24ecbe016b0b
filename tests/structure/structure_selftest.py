#!/usr/bin/env python3
"""Shows that the structure checks fail where they should: faults planted into a copy of this
repository's sources (a back-up include, an include of a test header, an unknown folder, a lock
guard, a container, destructors) must each be reported on their own line, and a small tree
that keeps every rule (with look-alikes in comments, #if 0, strings and bitwise nots) passes.

  structure_selftest.py
"""

import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import cxx_sources  # noqa: E402

import frames  # noqa: E402
import layers  # noqa: E402

CHECKS = {"layers": layers, "frames": frames}


def run(check, root, command_line=False):
    """(exit status, lines printed) of a check on the tree, in this process or as a command."""
    if command_line:
        done = subprocess.run([sys.executable, CHECKS[check].__file__, "--root", root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
        rc = CHECKS[check].check(root)
    return rc, out.getvalue().splitlines()


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def plant(root, path, text, after=None):
    """Puts text into a file of the tree, after the first line starting with `after` (at the end
    without one, or as a new file), and gives the number of its first line."""
    full = os.path.join(root, path)
    lines = open(full, encoding="utf-8").read().split("\n") if os.path.exists(full) else []
    if lines and lines[-1] == "":
        lines.pop()
    at = len(lines) if after is None else next(i for i, l in enumerate(lines) if l.startswith(after)) + 1
    lines[at:at] = text.split("\n")
    write(root, path, "\n".join(lines) + "\n")
    return at + 1


# (name, check, [(file, text, after, expected report with {line} for the planted line, or None)])
PLANTS = [
    ("back-up include", "layers", [
        ("src/board/types.h", '#include "engine/engine.h"', "#pragma once",
         'src/board/types.h:{line}: board includes engine: "engine/engine.h"')]),
    ("one layer up", "layers", [
        ("src/search/tt.h", '#include "smp/smp.h"', "#pragma once",
         'src/search/tt.h:{line}: search includes smp: "smp/smp.h"'),
        ("src/platform/platform.h", '#include "board/types.h"', "#pragma once",
         'src/platform/platform.h:{line}: platform includes board: "board/types.h"')]),
    ("relative include up", "layers", [
        ("src/eval/pawns.cpp", '#include "../movegen/picker.h"', None,
         'src/eval/pawns.cpp:{line}: eval includes movegen: "../movegen/picker.h"')]),
    ("test and bench headers", "layers", [
        ("src/engine/uci.cpp", '#include "test_support.h"', None,
         'src/engine/uci.cpp:{line}: engine includes tests: "test_support.h"'),
        ("src/engine/bench.cpp", '#include "../../tests/engine/transcript.h"', None,
         'src/engine/bench.cpp:{line}: engine includes tests: "../../tests/engine/transcript.h"'),
        ("bench/planted.h", "#pragma once", None, None),
        ("src/smp/split.cpp", '#include "planted.h"', None,
         'src/smp/split.cpp:{line}: smp includes bench: "planted.h"')]),
    ("unknown folder", "layers", [
        ("src/search/tt.h", '#include "cache/cache.h"', "#pragma once",
         'src/search/tt.h:{line}: search includes cache, which is not a known layer: "cache/cache.h"'),
        ("src/newdir/newdir.h", '#pragma once', None,
         "src/newdir/newdir.h:1: newdir is not a known layer: place the folder in the order of layers.py"),
        ("src/engine/uci.cpp", '#include "newdir/newdir.h"', None,
         'src/engine/uci.cpp:{line}: engine includes newdir, which is not a known layer: "newdir/newdir.h"'),
        ("src/board/setup.cpp", '#include "nowhere.h"', None,
         'src/board/setup.cpp:{line}: board includes a header found in no layer: "nowhere.h"')]),
    ("lock guard and container", "frames", [
        ("src/smp/split.cpp", "void PlantedIdle() {\n  std::lock_guard<std::mutex> guard(PlantedMutex);", None,
         'src/smp/split.cpp:{line+1}: smp uses std::lock_guard, std::mutex: "std::lock_guard<std::mutex> guard(PlantedMutex);"'),
        ("src/smp/split.cpp", "  std::unique_lock<std::mutex> held(PlantedMutex);\n}", None,
         'src/smp/split.cpp:{line}: smp uses std::unique_lock, std::mutex: "std::unique_lock<std::mutex> held(PlantedMutex);"'),
        ("src/search/root.cpp", "static std::vector<Move> PlantedMoves;", None,
         'src/search/root.cpp:{line}: search uses std::vector: "static std::vector<Move> PlantedMoves;"'),
        ("src/search/tt.h", "void PlantedLog(std::ostream& out);", "#pragma once",
         'src/search/tt.h:{line}: search uses std::ostream: "void PlantedLog(std::ostream& out);"'),
        ("src/search/driver.cpp", "using namespace std;", None,
         'src/search/driver.cpp:{line}: search hides std names with a using: "using namespace std;"')]),
    ("destructors", "frames", [
        ("src/search/nodes.h", "struct PlantedGuard {\n  ~PlantedGuard() { Release(); }\n};", None,
         'src/search/nodes.h:{line+1}: search declares a destructor, ~PlantedGuard: "~PlantedGuard() { Release(); }"'),
        ("src/smp/split.cpp", "AutoResetEvent::~AutoResetEvent() {}", None,
         'src/smp/split.cpp:{line}: smp declares a destructor, ~AutoResetEvent: "AutoResetEvent::~AutoResetEvent() {}"')]),
]

# A tree that keeps every rule, with what must not be mistaken for a fault.
CLEAN = {
    "src/platform/platform.h": "#pragma once\n#include <atomic>\n#include <mutex>\n",
    "src/board/types.h": ('#pragma once\n#include "platform/platform.h"\n'
                          '// #include "engine/engine.h" (a comment)\n/* #include "search/tt.h"\n'
                          '#include "smp/smp.h" */\n#if 0\n#include "engine/engine.h"\n#endif\n'
                          '#if 1\n#include "board/board.h"\n#else\n#include "search/search.h"\n#endif\n'),
    "src/board/board.h": '#pragma once\n#include "types.h"\n',
    "src/eval/eval.h": '#pragma once\n#include "board/board.h"\n',
    "src/movegen/movegen.h": '#pragma once\n#include "eval/eval.h"\n',
    "src/search/search.h": (
        '#pragma once\n#include <atomic>\n#include "movegen/movegen.h"\n'
        "// no std::vector here, nor a ~Guard() in a comment\n"
        'inline const char* Name = "std::lock_guard<std::mutex> \\"std::string\\"";\n'
        "struct Entry { int Key; };\n"
        "inline std::atomic<int> Stop{0};\n"
        "template <int Us> unsigned Pieces(int) { return 1u; }\n"
        "inline unsigned Mask(int x) { return ~Pieces<0>(x) & ~Mask2(x) & ~unsigned{0}; }\n"
        "inline bool Any(const int* a) { return std::any_of(a, a + 2, [](int v) { return v; }); }\n"
        "inline int Thousand = 1'000;  // don't keep them in a std::vector\n"
        "inline char Quote = '\"';  // nor in a std::string\n"),
    "src/smp/smp.h": ('#pragma once\n#include <thread>\n#include "search/search.h"\n'
                      "inline int Cores() { return int(std::thread::hardware_concurrency()); }\n"
                      "inline std::string_view Word = R\"(std::vector<int> ~Entry())\";\n"),
    "src/engine/engine.h": '#pragma once\n#include "smp/smp.h"\n#include "platform/platform.h"\n',
    "src/engine/main.cpp": '#include <string>\n#include "engine/engine.h"\nstd::string Line;\n',
    "tests/test_support.h": '#pragma once\n#include "engine/engine.h"\n',
    "tests/board/fixture.h": '#pragma once\n#include "board/board.h"\n',
    "tests/board/types_test.cpp": '#include "board/fixture.h"\n#include "test_support.h"\n',
    "bench/eval_bench.cpp": '#include "eval/eval.h"\n#include "engine/engine.h"\n',
}


def main():
    failed = 0

    def verdict(name, problems):
        nonlocal failed
        print(f"{'FAIL' if problems else 'ok  '} {name}{': ' + '; '.join(problems) if problems else ''}")
        failed += bool(problems)

    with tempfile.TemporaryDirectory() as tmp:
        repo = os.path.join(tmp, "repo")
        source = cxx_sources.default_root()
        copied = cxx_sources.sources(source, ["src", "bench", "tests"])
        if not copied:
            print(f"FAIL no C++ sources to copy under {source}")
            return 1
        for path in copied:
            os.makedirs(os.path.dirname(os.path.join(repo, path)), exist_ok=True)
            shutil.copy(os.path.join(source, path), os.path.join(repo, path))
        baseline = {check: run(check, repo) for check in CHECKS}

        for number, (name, check, plants) in enumerate(PLANTS):
            tree = os.path.join(tmp, f"plant{number}")
            shutil.copytree(repo, tree)
            expected = []
            for path, text, after, report in plants:
                line = plant(tree, path, text, after)
                if report:
                    expected.append(report.replace("{line+1}", str(line + 1)).replace("{line}", str(line)))
            rc, lines = run(check, tree)
            # Whatever the repository itself still has to mend is reported as before, and only that.
            new = [l for l in lines if l not in baseline[check][1]]
            problems = []
            if rc != 1:
                problems.append(f"exit status {rc}, expected 1")
            problems += [f"not reported: {e}" for e in expected if e not in new]
            problems += [f"reported too: {l}" for l in new if l not in expected]
            verdict(f"{check}: {name}", problems)

        clean = os.path.join(tmp, "clean")
        for path, text in CLEAN.items():
            write(clean, path, text)
        for check, summary in (("layers", f"layers: {len(CLEAN)} files, 16 includes read,"),
                               ("frames", "frames: 2 files of src/search and src/smp read,")):
            rc, lines = run(check, clean, command_line=True)
            problems = [] if rc == 0 else [f"exit status {rc}, expected 0"]
            if len(lines) != 1 or not lines[0].startswith(summary):
                problems.append(f"printed {lines!r}, expected one line starting {summary!r}")
            verdict(f"{check}: clean tree passes", problems)

        empty = os.path.join(tmp, "empty")
        os.makedirs(empty)
        for check in CHECKS:
            rc, _ = run(check, empty, command_line=True)
            verdict(f"{check}: a tree without sources fails", [] if rc == 1 else [f"exit status {rc}"])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
