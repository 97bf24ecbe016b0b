#!/usr/bin/env python3
"""Runs scripted UCI sessions against the engine binary.

A session file holds one directive per line ('#' starts a comment):
  > TEXT              send TEXT and a newline (\\r, \\t, \\xNN escapes are expanded)
  < PREFIX            wait for one more output line starting with PREFIX (a failure if it never comes)
  sleep MS [MAX]      pause MS milliseconds, or a seeded random time between MS and MAX
  repeat N ... end    the lines between, N times
  close stdin|stdout  close our end of the engine's input or output pipe
  ends MS             the engine must exit within MS milliseconds, its input still open
  exit STATUS         the exit status the session must end with (default 0)
  count PREFIX N      exactly N output lines start with PREFIX
  match REGEX         some output line matches REGEX
  nomatch REGEX       no output line matches REGEX
  timeout SECONDS     time limit for the whole session (default 60, scaled for sanitizer builds)
After the last directive standard input is closed. Besides its own checks, a session fails on
what fails a fuzz case (signal, sanitizer report, hang, unknown output line, no banner), each
"bestmove" must be legal in the position of its "go" (tracked from the commands sent; NULL only
where there is no legal move), and there must be exactly one "bestmove" per "< bestmove".
"""

import argparse
import os
import random
import re
import shlex
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(HERE, "..", "fuzz"))
import engine_run  # noqa: E402
from chess_model import Board, START_FEN  # noqa: E402


def unescape(text):
    return re.sub(r"\\(x[0-9a-fA-F]{2}|r|t|n|\\)",
                  lambda m: {"r": "\r", "t": "\t", "n": "\n", "\\": "\\"}.get(m.group(1))
                  or chr(int(m.group(1)[1:], 16)), text)


GO_WORDS = {"infinite", "ponder", "depth", "movetime", "wtime", "btime", "winc", "binc", "movestogo",
            "nodes", "mate", "searchmoves"}


def searched_moves(go, legal):
    """The moves a "go" may answer: its searchmoves that are legal here, or every legal move."""
    words = go.split()[1:]
    if "searchmoves" not in words:
        return legal
    listed = []
    for w in words[words.index("searchmoves") + 1:]:
        if w in GO_WORDS:
            break
        listed.append(w)
    allowed = [m for m in legal if m in listed]
    return allowed or legal


def parse_position(text, current):
    """The position a well-formed "position" command sets; None when the model cannot tell."""
    words = text.split()[1:]
    try:
        if words and words[0] == "startpos":
            board, rest = Board(START_FEN), words[1:]
        elif words and words[0] == "fen":
            board, rest = Board(" ".join(words[1:7])), words[7:]
        else:
            board, rest = current, words
        if rest and rest[0] == "moves":
            for m in rest[1:]:
                if board is None or m not in board.legal_moves():
                    return None
                board = board.make(m)
        return board
    except (ValueError, IndexError):
        return None


class Session:
    def __init__(self, path, seed):
        self.path = path
        self.rng = random.Random(f"{os.path.basename(path)}:{seed}")
        self.steps = []
        self.exit = 0
        self.counts = []
        self.matches = []
        self.nomatches = []
        self.timeout = 60.0
        self.searches = []
        self.pos = Board()
        self.pending = False
        self.waits = {}
        with open(path) as f:
            lines = [line.rstrip("\n") for line in f]
        self.compile(lines)

    def compile(self, lines):
        i = 0
        while i < len(lines):
            line = lines[i].strip() if not lines[i].startswith(">") else lines[i]
            i += 1
            if not line or line.startswith("#"):
                continue
            if line.startswith("repeat "):
                depth, j = 1, i
                while j < len(lines) and depth:
                    w = lines[j].strip()
                    depth += w.startswith("repeat ")
                    depth -= w == "end"
                    j += 1
                body = lines[i:j - 1]
                for _ in range(int(line.split()[1])):
                    self.compile(body)
                i = j
                continue
            self.directive(line)

    def directive(self, line):
        word, _, arg = line.partition(" ")
        if line.startswith(">"):
            text = unescape(line[1:].lstrip(" ") if line.startswith("> ") else line[1:])
            self.steps.append({"send": text + "\n"})
            self.track(text)
        elif line.startswith("<"):
            prefix = line[1:].strip()
            self.waits[prefix] = self.waits.get(prefix, 0) + 1
            self.steps.append({"await": prefix, "count": self.waits[prefix], "must": True, "timeout": 30.0})
            if prefix == "bestmove":
                self.pending = False
        elif word == "sleep":
            bounds = [int(x) for x in arg.split()]
            ms = bounds[0] if len(bounds) == 1 else self.rng.randint(bounds[0], bounds[1])
            self.steps.append({"sleep": ms})
        elif word == "close":
            self.steps.append({"close": arg.strip()})
        elif word == "ends":
            self.steps.append({"exits": int(arg)})
        elif word == "exit":
            self.exit = int(arg)
        elif word == "count":
            prefix, n = arg.rsplit(" ", 1)
            self.counts.append((prefix, int(n)))
        elif word == "match":
            self.matches.append(arg)
        elif word == "nomatch":
            self.nomatches.append(arg)
        elif word == "timeout":
            self.timeout = float(arg)
        else:
            raise SystemExit(f"{self.path}: unknown directive {line!r}")

    def track(self, text):
        """Follows the position the engine searches; commands during a search change nothing."""
        if self.pending:
            return
        text = " ".join(text.split())  # blanks around and between words mean nothing
        if text.startswith("position"):
            self.pos = parse_position(text, self.pos)
        elif text == "ucinewgame":
            self.pos = Board()
        elif text.startswith("go"):
            self.pending = True
            self.searches.append(searched_moves(text, self.pos.legal_moves()) if self.pos is not None else None)


def check(session, res):
    awaited = session.waits.get("bestmove", 0)
    failure = engine_run.judge(res, valid=session.exit == 0, searches=session.searches,
                               bestmoves=(awaited, awaited))
    if failure and not (session.exit == 1 and failure == "fatal exit on well-formed input"):
        return failure
    if res.returncode != session.exit:
        return f"exit status {res.returncode}, expected {session.exit}"
    lines = res.lines()
    for prefix, n in session.counts:
        got = sum(1 for line in lines if line.startswith(prefix))
        if got != n:
            return f"{got} lines start with {prefix!r}, expected {n}"
    for regex in session.matches:
        if not any(re.search(regex, line) for line in lines):
            return f"no output line matches {regex!r}"
    for regex in session.nomatches:
        bad = next((line for line in lines if re.search(regex, line)), None)
        if bad is not None:
            return f"output line {bad!r} matches {regex!r}"
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--seed", default="1", help="seed for the random sleeps")
    ap.add_argument("--verbose", action="store_true", help="print every transcript")
    ap.add_argument("--launcher", default="", help="command that runs the binary (e.g. wine or /usr/lib/wine/wine64)")
    ap.add_argument("sessions", nargs="+")
    args = ap.parse_args()
    launcher = shlex.split(args.launcher)
    slow = engine_run.slow_factor(engine_run.sanitizer_of(args.binary), launcher)
    failed = 0
    for path in args.sessions:
        session = Session(path, args.seed)
        res = engine_run.run(args.binary, session.steps, session.timeout * slow, wait_scale=slow,
                             launcher=launcher)
        failure = check(session, res)
        # An emulator (Wine) now and then breaks a process in its own teardown: under a launcher
        # a failure counts only when the session fails again, and the first one is reported.
        if failure and launcher:
            print(f"note: {os.path.basename(path)} failed once under {args.launcher}: {failure}; running it again")
            session = Session(path, args.seed)
            res = engine_run.run(args.binary, session.steps, session.timeout * slow, wait_scale=slow,
                                 launcher=launcher)
            failure = check(session, res)
        name = os.path.basename(path)
        searches = len(session.searches)
        print(f"{'FAIL' if failure else 'ok  '} {name}: {searches} searches, {res.elapsed:.1f} s"
              + (f": {failure}" if failure else ""))
        if failure or args.verbose:
            print("--- output ---")
            print(res.out.decode("latin-1")[-6000:], end="")
            if res.err:
                print("--- standard error ---")
                print(res.err.decode("latin-1")[-6000:], end="")
        failed += bool(failure)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
