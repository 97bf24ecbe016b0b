"""What the structure checks share: the C++ sources of a tree, their text with comments (and
optionally string literals) blanked so line numbers stay true, and the report format."""

import os
import re
import subprocess
import sys

EXTENSIONS = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")


def default_root():
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def sources(root, folders):
    """Relative paths ('/'-separated, sorted) of the C++ files under the folders: the tracked
    ones when root is the top of a git work tree (so build output is never read), otherwise
    every one on disk."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", *folders],
                                capture_output=True, check=True).stdout.decode()
        tracked = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                                 capture_output=True, check=True, text=True).stdout.strip()
        in_git = os.path.realpath(tracked) == os.path.realpath(root)
    except (OSError, subprocess.CalledProcessError):
        in_git = False
    if in_git:  # a tracked file deleted in the work tree is gone already
        paths = [p for p in listed.split("\0") if p and os.path.isfile(os.path.join(root, p))]
    else:
        paths = []
        for folder in folders:
            for base, dirs, files in os.walk(os.path.join(root, folder)):
                dirs.sort()
                rel = os.path.relpath(base, root).replace(os.sep, "/")
                paths.extend(f"{rel}/{name}" for name in files)
    return sorted(p for p in paths if p.endswith(EXTENSIONS))


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


# Comments, literals, and the numbers whose digit separators are no quotes (1'000).
TOKEN = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<raw>(?<!\w)(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>"(?:\\.|[^"\\\n])*"?|'(?:\\.|[^'\\\n])*'?)
  | (?<![\w.])\d(?:[eEpP][+-]|[\w.])*'(?:[eEpP][+-]|[\w.'])*
""", re.S | re.X)
NOT_NEWLINE = re.compile(r"[^\n]")


def blank(text, strings):
    """The text with every comment (and, when strings is true, the inside of every string and
    character literal) replaced by spaces, newlines kept."""
    def replace(match):
        chunk = match.group(0)
        if match.group("comment"):
            return NOT_NEWLINE.sub(" ", chunk)
        if strings and match.group("raw"):
            return NOT_NEWLINE.sub(" ", chunk)
        if strings and match.group("string"):
            closed = len(chunk) > 1 and chunk[-1] == chunk[0]
            return chunk[0] + NOT_NEWLINE.sub(" ", chunk[1:-1] if closed else chunk[1:]) + (chunk[0] if closed else "")
        return chunk
    return TOKEN.sub(replace, text)


def live_lines(text):
    """(line number, line) of the comment-free text, leaving out what `#if 0` (or the `#else`
    of an `#if 1`) takes away; any other condition counts as taken both ways."""
    live = []
    stack = []  # per open conditional: [is its current branch dead, is its #else dead]
    for number, line in enumerate(blank(text, strings=False).split("\n"), 1):
        stripped = line.strip()
        words = stripped[1:].split() if stripped.startswith("#") else []
        directive = words[0] if words else ""
        if directive in ("if", "ifdef", "ifndef"):
            constant = words[1:] if directive == "if" else None
            stack.append([constant == ["0"], constant == ["1"]])
        elif directive in ("elif", "else") and stack:
            stack[-1][0] = stack[-1][1]
        elif directive == "endif" and stack:
            stack.pop()
        elif not any(dead for dead, _ in stack):
            live.append((number, line))
    return live


def finish(name, problems, summary):
    """Prints the problems (or the one-line summary) and gives the exit status."""
    for problem in problems:
        print(problem)
    if problems:
        print(f"{name}: {len(problems)} problem{'s' if len(problems) != 1 else ''}", file=sys.stderr)
        return 1
    print(summary)
    return 0
