#!/usr/bin/env python3
"""Fails when the search or smp layer may own an object whose destructor would not run.

A search is abandoned by a longjmp out of make-move and out of the idle loop, which skips the
destructors of every frame it crosses: a lock guard would leave its lock held, a container its
memory behind. So src/search/ and src/smp/ use no lock guard, no owning or standard container,
string, stream, smart pointer, optional or function wrapper, no thread or mutex object, and
declare no destructor. Comments and string literals are not read; `using namespace std` and
`using std::...` of those names fail too, as they would hide the names.

  frames.py [--root DIR]
"""

import argparse
import os
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cxx_sources  # noqa: E402

FOLDERS = ["src/search", "src/smp"]

# Standard types whose objects run a destructor that matters.
FORBIDDEN = [
    "lock_guard", "unique_lock", "scoped_lock", "shared_lock",
    "mutex", "recursive_mutex", "timed_mutex", "recursive_timed_mutex", "shared_mutex",
    "shared_timed_mutex", "condition_variable", "condition_variable_any",
    "thread", "jthread", "promise", "future", "shared_future", "packaged_task",
    "vector", "deque", "list", "forward_list", "map", "multimap", "set", "multiset",
    "unordered_map", "unordered_multimap", "unordered_set", "unordered_multiset",
    "queue", "priority_queue", "stack", "valarray",
    "string", "wstring", "u8string", "u16string", "u32string", "basic_string",
    "function", "move_only_function", "unique_ptr", "shared_ptr", "weak_ptr",
    "optional", "variant", "any", "regex", "locale",
    "stringstream", "istringstream", "ostringstream", "basic_stringstream",
    "basic_istringstream", "basic_ostringstream", "wstringstream", "stringbuf",
    "fstream", "ifstream", "ofstream", "basic_fstream", "filebuf", "streambuf",
    "iostream", "istream", "ostream", "basic_iostream", "basic_istream", "basic_ostream",
    "ios", "basic_ios", "ios_base", "spanstream", "ispanstream", "ospanstream",
    "syncbuf", "osyncstream",
]
# std::thread::hardware_concurrency() and the like name a member, not an object.
STD_USE = re.compile(r"\bstd\s*::\s*(" + "|".join(FORBIDDEN) + r")\b(?!\s*::)")
USING = re.compile(r"\busing\s+(namespace\s+std\b|std\s*::\s*(" + "|".join(FORBIDDEN) + r")\b)")
DECLARED = re.compile(r"\b(?:class|struct|union)\s+(?:alignas\s*\([^()]*\)\s*|\[\[[^\]]*\]\]\s*)*(\w+)")
OUT_OF_LINE = re.compile(r"\b(\w+)\s*(?:<[^<>;{}]*>\s*)?::\s*~\s*\1\s*\(")


def check(root):
    files = cxx_sources.sources(root, FOLDERS)
    code = {path: cxx_sources.blank(cxx_sources.read(root, path), strings=True) for path in files}
    # A destructor is named ~Name( with Name a class; ~f(x) with f a function is a bitwise not.
    classes = {name for text in code.values() for name in DECLARED.findall(text)}
    in_class = re.compile(r"~\s*(" + "|".join(sorted(classes)) + r")\s*\(") if classes else None
    problems = []
    for path in files:
        layer = path.split("/")[1]
        original = cxx_sources.read(root, path).split("\n")
        for number, line in enumerate(code[path].split("\n"), 1):
            quoted = original[number - 1].strip()
            used = list(dict.fromkeys(f"std::{name}" for name in STD_USE.findall(line)))
            if used:
                problems.append(f'{path}:{number}: {layer} uses {", ".join(used)}: "{quoted}"')
            for match in USING.finditer(line):
                problems.append(f'{path}:{number}: {layer} hides std names with a using: "{quoted}"')
            destructor = OUT_OF_LINE.search(line) or (in_class.search(line) if in_class else None)
            if destructor:
                problems.append(f'{path}:{number}: {layer} declares a destructor, '
                                f'~{destructor.group(1)}: "{quoted}"')
    if not files:
        problems.append(f"{root}: no C++ sources under {', '.join(FOLDERS)}")
    return cxx_sources.finish("frames", problems,
                              f"frames: {len(files)} files of {' and '.join(FOLDERS)} read, no lock guard, "
                              "container or destructor")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", default=cxx_sources.default_root(),
                        help="the tree to check (default: this repository)")
    return check(parser.parse_args().root)


if __name__ == "__main__":
    sys.exit(main())
