#!/usr/bin/env python3
"""Checks the fuzzer's runner and judge against stand-in engines (small shell scripts), so a
fault the judge should see is never passed over: a crash, a hang, a sanitizer report, a wrong
exit status, a fatal exit on good input, an illegal bestmove."""

import os
import stat
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engine_run  # noqa: E402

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
    ("malformed bestmove", BANNER + 'echo "bestmove e2e9"; exit 0', False, None, "malformed bestmove"),
    ("legal bestmove", BANNER + 'echo "bestmove e2e4"; exit 0', True, [["e2e4", "d2d4"]], None),
    ("illegal bestmove", BANNER + 'echo "bestmove e2e5"; exit 0', True, [["e2e4", "d2d4"]], "search 1: bestmove e2e5"),
    ("move in a mate", BANNER + 'echo "bestmove e2e4"; exit 0', True, [[]], "search 1: no legal move"),
    ("null bestmove", BANNER + 'echo "bestmove NULL"; exit 0', True, [[]], None),
    # Our end of its output closed before anything was read: nothing to check but the ending.
    ("output closed early", "trap '' PIPE; sleep 0.3; exec 2>/dev/null; " + BANNER + "exit 0", False, None, None),
    ("output closed, then a crash", "trap '' PIPE; sleep 0.3; kill -PIPE $$; kill -SEGV $$", False, None,
     "killed by signal SIGSEGV"),
]


def main():
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for i, (name, body, valid, searches, expected) in enumerate(CASES):
            path = os.path.join(tmp, f"engine{i}")
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body + "\n")
            os.chmod(path, stat.S_IRWXU)
            steps = [{"send": "uci\nquit\n"}]
            if name == "input never read":
                steps = [{"send": "x" * 300000}]  # fills the pipe: the writer blocks
            if name.startswith("output closed"):
                steps = [{"close": "stdout"}, {"sleep": 600}]
            res = engine_run.run(path, steps, timeout=1.0)
            got = engine_run.judge(res, valid, searches)
            ok = (got is None) if expected is None else (got is not None and got.startswith(expected))
            print(f"{'ok  ' if ok else 'FAIL'} {name}: {got}")
            failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
