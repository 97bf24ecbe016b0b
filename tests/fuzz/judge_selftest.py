#!/usr/bin/env python3
"""Checks the fuzzer's runner and judge against stand-in engines (small shell scripts), so a
fault the judge should see is never passed over: a crash, a hang, a sanitizer report, a wrong
exit status, a fatal exit on good input, an illegal or missing bestmove, no output at all.

Then the gates themselves: every scripted session and a sample of fuzz cases are run against
engines that do nothing useful (one that exits at once, one that answers every "go" with
"bestmove NULL", and, with --binary, the real engine behind a wrapper that exits on "stop"),
and each must fail where it should.

  judge_selftest.py [--binary build/quentar]
"""

import argparse
import concurrent.futures
import glob
import os
import stat
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "sessions"))
import engine_run  # noqa: E402
import run_sessions  # noqa: E402
import uci_fuzz  # noqa: E402

BANNER = 'printf "QUENTAR verzione MULTICORE\\nZavadozivo multicore mode compiled\\n"; '

# (name, script body, valid, searches, expected failure prefix or None)
CASES = [
    ("clean exit", BANNER + "cat >/dev/null; exit 0", False, None, None),
    ("fatal exit", BANNER + 'printf "*** ERRORE ***\\nmoves? e2e5\\n"; exit 1', False, None, None),
    ("fatal message without newline", BANNER + 'printf "*** ERRORE ***\\ngo string: ponder"; exit 1',
     False, None, None),
    ("fatal exit on good input", BANNER + 'printf "*** FEN ERR ***\\nFEN wb x\\n"; exit 1', True, None,
     "fatal exit on well-formed input"),
    ("status 1 without header", BANNER + "exit 1", False, None, "exit status 1 without"),
    ("header with status 0", BANNER + 'printf "*** ERRORE ***\\nx\\n"; exit 0', False, None, "fatal header but"),
    ("output after the message", BANNER + 'printf "*** ERRORE ***\\nx\\nbestmove e2e4\\n"; exit 1', False,
     None, "output after"),
    ("other status", BANNER + "exit 3", False, None, "exit status 3"),
    ("crash", BANNER + "kill -SEGV $$", False, None, "killed by signal SIGSEGV"),
    ("abort", BANNER + "kill -ABRT $$", False, None, "killed by signal SIGABRT"),
    ("hang", BANNER + "exec sleep 30", False, None, "hang"),
    ("input never read", BANNER + "exec sleep 30 </dev/null", False, None, "hang"),
    ("sanitizer report", BANNER + 'echo "==1==ERROR: AddressSanitizer: heap-use-after-free" >&2; exit 86',
     False, None, "sanitizer report"),
    ("ubsan report", BANNER + 'echo "x.cpp:1:2: runtime error: shift exponent -3" >&2; exit 87', False, None,
     "sanitizer report"),
    ("allocation notice only", BANNER + 'echo "==7==WARNING: AddressSanitizer failed to allocate 0x400000040 bytes" >&2;'
     " exit 0", False, None, None),
    ("standard error", BANNER + 'echo oops >&2; exit 0', False, None, "unexpected output on standard error"),
    ("unknown line", BANNER + 'echo "info depth 1"; echo "garbage"; exit 0', False, None, "unexpected output line"),
    ("no banner", 'echo "uciok"; exit 0', False, None, "banner missing"),
    ("silent", "exit 0", False, None, "banner missing"),
    ("malformed bestmove", BANNER + 'echo "bestmove e2e9"; exit 0', False, None, "malformed bestmove"),
    ("legal bestmove", BANNER + 'echo "bestmove e2e4"; exit 0', True, [["e2e4", "d2d4"]], None),
    ("illegal bestmove", BANNER + 'echo "bestmove e2e5"; exit 0', True, [["e2e4", "d2d4"]], "search 1: bestmove e2e5"),
    ("move in a mate", BANNER + 'echo "bestmove e2e4"; exit 0', True, [[]], "search 1: no legal move"),
    ("null bestmove", BANNER + 'echo "bestmove NULL"; exit 0', True, [[]], None),
    ("null bestmove with legal moves", BANNER + 'echo "bestmove NULL"; exit 0', True, [["e2e4", "d2d4"]],
     "search 1: bestmove NULL but"),
    ("null bestmove, position not known", BANNER + 'echo "bestmove NULL"; exit 0', True, [None], None),
    # Our end of its output closed before anything was read: nothing to check but the ending.
    ("output closed early", "trap '' PIPE; sleep 0.3; exec 2>/dev/null; " + BANNER + "exit 0", False, None, None),
    ("output closed, then a crash", "trap '' PIPE; sleep 0.3; kill -PIPE $$; kill -SEGV $$", False, None,
     "killed by signal SIGSEGV"),
]

# Answers "go" with an "info depth" line, and "stop" and "quit" as the script says.
UCI_LOOP = BANNER + 'while IFS= read -r line; do case "$line" in go*) echo "info depth 1";; {stop};; quit) {quit};; esac; done'
SEARCH = [{"send": "position startpos\ngo infinite\n"}, {"await": "info depth", "must": True, "timeout": 5.0}]
AWAIT_BESTMOVE = {"await": "bestmove", "count": 1, "must": True, "timeout": 5.0}
STARTPOS = [["e2e4", "d2d4"]]

# Conversations of their own: (name, script body, steps, searches, bestmoves, expected failure or None)
CONVERSATIONS = [
    ("answers stop", UCI_LOOP.format(stop='stop) echo "bestmove e2e4"', quit="exit 0"),
     SEARCH + [{"send": "stop\n"}, AWAIT_BESTMOVE, {"send": "quit\n"}, {"exits": 1000}], STARTPOS, (1, 1), None),
    ("exits on stop", UCI_LOOP.format(stop="stop) exit 0", quit="exit 0"),
     SEARCH + [{"send": "stop\n"}, AWAIT_BESTMOVE], STARTPOS, (1, 1), "expected output never came"),
    ("exits at once", BANNER + "exit 0", [{"send": "position startpos\ngo depth 1\n"}, AWAIT_BESTMOVE],
     STARTPOS, (1, 1), "expected output never came"),
    # Gone before the "go" is written: the wait after the failed write is still judged.
    ("gone before the go", BANNER + "exec 0<&-; exit 0", [{"sleep": 300}, {"send": "go depth 1\n"}, AWAIT_BESTMOVE],
     STARTPOS, (1, 1), "expected output never came"),
    ("no search output", UCI_LOOP.format(stop="stop) :", quit="exit 0").replace('echo "info depth 1"', ":"),
     SEARCH + [{"send": "quit\n"}], STARTPOS, (0, 0), "expected output never came"),
    ("missing bestmove", BANNER + 'echo "bestmove e2e4"; cat >/dev/null', [{"send": "go\n"}], STARTPOS * 2,
     (2, 2), "1 bestmove lines, expected 2"),
    ("bestmove twice", BANNER + 'echo "bestmove e2e4"; echo "bestmove d2d4"; cat >/dev/null', [{"send": "go\n"}],
     STARTPOS, (1, 1), "2 bestmove lines, expected 1"),
    ("one bestmove of at most two", BANNER + 'echo "bestmove e2e4"; cat >/dev/null', [{"send": "go\n"}],
     STARTPOS * 2, (1, 2), None),
    ("quit not obeyed", UCI_LOOP.format(stop="stop) :", quit=":"), SEARCH + [{"send": "quit\n"}, {"exits": 500}],
     STARTPOS, (0, 0), "expected output never came: the engine's exit"),
]


def stand_in(tmp, name, body, interpreter="/bin/sh"):
    path = os.path.join(tmp, name)
    with open(path, "w") as f:
        f.write(f"#!{interpreter}\n" + body + "\n")
    os.chmod(path, stat.S_IRWXU)
    return path


def report(name, got, expected):
    ok = (got is None) if expected is None else (got is not None and got.startswith(expected))
    print(f"{'ok  ' if ok else 'FAIL'} {name}: {got}")
    return ok


# A UCI front that answers at once and never searches.
NULL_AT_ONCE = BANNER + """while IFS= read -r line; do case "$line" in
  uci*) echo "id name stand-in"; echo uciok;; isready*) echo readyok;; go*) echo "bestmove NULL";;
  quit*) exit 0;; esac; done"""

# The real engine behind a wrapper that forwards its input and exits with status 0 on "stop".
EXITS_ON_STOP = """import subprocess, sys
engine = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE)
for line in sys.stdin.buffer:
    if line.strip() == b"stop":
        sys.exit(0)
    try:
        engine.stdin.write(line)
        engine.stdin.flush()
    except OSError:
        break
engine.stdin.close()
sys.exit(engine.wait())
"""

def run_gate(engine, args=(), families=None, sample=120, wait_scale=0.1):
    """Every session and the first sample fuzz cases of the CI seed against one engine: the
    names of those passed. A stand-in answers at once or never, so waits for it are cut short
    (wait_scale)."""
    sessions = sorted(glob.glob(os.path.join(HERE, "..", "sessions", "*.session")))
    cases = [uci_fuzz.generate("ci", i, families) for i in range(sample)]

    def session_passes(path):
        session = run_sessions.Session(path, "1")
        res = engine_run.run(engine, session.steps, 10.0, args=args, wait_scale=wait_scale)
        return os.path.basename(path) if run_sessions.check(session, res) is None else None

    def case_passes(case):
        res = engine_run.run(engine, case["steps"], 10.0, args=args, wait_scale=wait_scale)
        failure = engine_run.judge(res, case["valid"], case["searches"], case["bestmoves"])
        return case["seed"] if failure is None else None

    with concurrent.futures.ThreadPoolExecutor(max(2, min(16, os.cpu_count() or 2))) as pool:
        passed_sessions = {p for p in pool.map(session_passes, sessions) if p}
        passed_cases = [c for c in pool.map(case_passes, cases) if c]
    return sessions, passed_sessions, cases, passed_cases


def gate_checks(tmp, binary):
    """Each stand-in must fail the gates it could once pass; false when one did not."""
    ok = True
    silent = stand_in(tmp, "silent", "exit 0")
    sessions, passed, cases, passed_cases = run_gate(silent)
    print(f"gate, engine that exits at once: {len(passed)} of {len(sessions)} sessions and "
          f"{len(passed_cases)} of {len(cases)} fuzz cases passed")
    ok &= report("every session fails an engine that exits at once", ", ".join(sorted(passed)) or None, None)
    ok &= report("every fuzz case fails an engine that exits at once", ", ".join(passed_cases) or None, None)
    null = stand_in(tmp, "null", NULL_AT_ONCE)
    sessions, passed, cases, passed_cases = run_gate(null)
    print(f"gate, engine that answers bestmove NULL at once: {len(passed)} of {len(sessions)} sessions and "
          f"{len(passed_cases)} of {len(cases)} fuzz cases passed")
    ok &= report("every session fails an engine that answers bestmove NULL", ", ".join(sorted(passed)) or None, None)
    answering = [c["seed"] for c in cases if c["valid"] and any(legal for legal in c["searches"] if legal)]
    wrongly = [seed for seed in answering if seed in passed_cases]
    ok &= report(f"the {len(answering)} well-formed fuzz cases with a search that has legal moves fail it",
                 ", ".join(wrongly) or None, None)
    if binary:
        wrapper = stand_in(tmp, "exits_on_stop", EXITS_ON_STOP, sys.executable)
        sessions, passed, cases, passed_cases = run_gate(wrapper, [binary], ["interrupt", "smp"], 60, 0.5)
        print(f"gate, real engine that exits on stop: {len(passed)} of {len(sessions)} sessions and "
              f"{len(passed_cases)} of {len(cases)} interrupt and smp fuzz cases passed")
        stopping = [os.path.basename(p) for p in sessions if any(line.startswith("> stop") for line in open(p))]
        ok &= report(f"the sessions that send stop ({', '.join(stopping)}) fail it",
                     ", ".join(sorted(set(stopping) & passed)) or None, None)
        ok &= report("the interrupt and smp fuzz cases fail it", None if len(passed_cases) < len(cases) else
                     "all passed", None)
    return ok


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", help="the engine, for the stand-in that wraps it")
    args = ap.parse_args()
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for i, (name, body, valid, searches, expected) in enumerate(CASES):
            path = stand_in(tmp, f"engine{i}", body)
            steps = [{"send": "uci\nquit\n"}]
            if name == "input never read":
                steps = [{"send": "x" * 300000}]  # fills the pipe: the writer blocks
            if name.startswith("output closed"):
                steps = [{"close": "stdout"}, {"sleep": 600}]
            res = engine_run.run(path, steps, timeout=1.0)
            got = engine_run.judge(res, valid, searches)
            failed += not report(name, got, expected)
        for i, (name, body, steps, searches, bestmoves, expected) in enumerate(CONVERSATIONS):
            path = stand_in(tmp, f"talk{i}", body)
            res = engine_run.run(path, steps, timeout=1.0)
            failed += not report(name, engine_run.judge(res, True, searches, bestmoves), expected)
        failed += not gate_checks(tmp, args.binary and os.path.abspath(args.binary))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
