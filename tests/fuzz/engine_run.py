"""Runs the engine binary on a scripted conversation and judges how it ended.

A conversation is a list of steps (plain dicts, so cases can be stored as JSON):
  {"send": text}                      bytes to write (text holds one byte per character, latin-1)
  {"sleep": ms}                       pause
  {"await": prefix, "count": n}       wait until n output lines in all start with prefix
                                      ("must": true makes a wait that runs out a failure, whether
                                      the engine is still running or not)
  {"exits": ms}                       the engine must end within ms, its input still open
  {"close": "stdin" | "stdout"}       close our end of the engine's input or output pipe
A "send" step may carry "stops": n when it should end search number n (counted from 1); the
result tells whether that search was observed still running when it was sent.
Standard input is closed after the last step, so every conversation ends: the engine must then
exit on its own within the time limit.
"""

import argparse
import os
import re
import resource
import selectors
import signal
import subprocess
import sys
import threading
import time

FATAL_HEADERS = ("*** ERRORE ***", "*** FEN ERR ***")
BANNER = ["QUENTAR verzione MULTICORE", "Zavadozivo multicore mode compiled"]
SANITIZER_MARKERS = (b"Sanitizer", b"runtime error:", b"LeakSanitizer")
ALLOCATION_NOTICE = re.compile(rb"==\d+==WARNING: (Address|Thread)Sanitizer failed to allocate 0x[0-9a-f]+ bytes\n")

# Sanitizer settings for runs that did not choose their own: a distinct exit status for each
# tool (status 1 is the engine's own fatal exit), stop at the first report, and allocation
# failure returned to the engine (it falls back to smaller tables) instead of reported.
SANITIZER_ENV = {
    "ASAN_OPTIONS": "exitcode=86:allocator_may_return_null=1:max_allocation_size_mb=1100",
    "UBSAN_OPTIONS": "exitcode=87:halt_on_error=1:print_stacktrace=1",
    "TSAN_OPTIONS": "exitcode=88:halt_on_error=1:allocator_may_return_null=1:max_allocation_size_mb=1100",
}

# Protocol lines the engine may print before any fatal message.
KNOWN_LINE = re.compile(
    r"^(QUENTAR verzione MULTICORE|Zavadozivo multicore mode compiled|id .*|option name .*|uciok|readyok|"
    r"info .*|bestmove .*)$")
BESTMOVE = re.compile(r"^bestmove (NULL|[a-h][1-8][a-h][1-8][nbrq]?)( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$")


def sanitizer_of(binary):
    """'address', 'thread' or '' for the sanitizer the binary was built with."""
    try:
        with open(binary, "rb") as f:
            data = f.read()
    except OSError:
        return ""
    if b"__tsan_init" in data:
        return "thread"
    if b"__asan_init" in data:
        return "address"
    return ""


def slow_factor(sanitizer, launcher=()):
    """How much longer than a plain native engine this one may take to answer."""
    return {"address": 3, "thread": 8}.get(sanitizer, 2 if launcher else 1)


class Result:
    def __init__(self):
        self.out = b""
        self.err = b""
        self.returncode = None
        self.timed_out = False
        self.missed_waits = []  # what "must" waits and "exits" steps waited for in vain
        self.stops = []  # (n, bestmove lines read when a "stops": n step was sent)
        self.stdout_closed = False
        self.elapsed = 0.0

    def lines(self):
        text = self.out.decode("latin-1")
        if self.stdout_closed and not text.endswith("\n"):
            text = text[: text.rfind("\n") + 1]  # what came before our close may end mid-line
        return text.split("\n")[:-1] if text.endswith("\n") or not text else text.split("\n")


def lines_starting(text, prefix):
    return sum(1 for line in text.split("\n") if line.startswith(prefix))


def limit_memory(megabytes):
    """Caps the address space of this process and so of every engine it starts: the largest
    legal table sizes then fail to allocate (the engine falls back to smaller ones) instead of
    exhausting the machine. Not for sanitizer builds, which reserve huge shadow ranges."""
    cap = megabytes << 20
    resource.setrlimit(resource.RLIMIT_AS, (cap, cap))


def run(binary, steps, timeout, args=(), wait_scale=1.0, launcher=()):
    """Runs one conversation; never raises for anything the engine does.

    launcher is the command that runs the binary, if it does not run by itself (["wine"], or
    Debian's ["/usr/lib/wine/wine64"]; there is no wine64 command there).

    timeout bounds the time from the end of the conversation (input closed) to the engine's
    exit; the conversation itself may take its sleeps and waits (scaled by wait_scale) plus
    timeout again, so an engine that stops reading its input is caught too."""
    env = dict(os.environ)
    for k, v in SANITIZER_ENV.items():
        env.setdefault(k, v)
    if launcher:
        env.setdefault("WINEDEBUG", "-all")  # Wine's own notes on standard error are not the engine's
    res = Result()
    start = time.monotonic()
    # Own process group, so the kill after a time-out reaches the engine and nothing else.
    proc = subprocess.Popen([*launcher, binary, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, process_group=0, env=env)
    lock = threading.Condition()
    out_chunks, err_chunks = [], []
    state = {"close_stdout": False, "out_open": True, "err_open": True, "line_text": ""}

    def io_loop():
        sel = selectors.DefaultSelector()
        sel.register(proc.stdout, selectors.EVENT_READ, "out")
        sel.register(proc.stderr, selectors.EVENT_READ, "err")
        open_count = 2
        while open_count:
            with lock:
                if state["close_stdout"] and state["out_open"]:
                    sel.unregister(proc.stdout)
                    proc.stdout.close()
                    state["out_open"] = False
                    open_count -= 1
                    lock.notify_all()
                    continue
            for key, _ in sel.select(0.02):
                data = os.read(key.fileobj.fileno(), 65536)
                with lock:
                    if not data:
                        sel.unregister(key.fileobj)
                        open_count -= 1
                        state["out_open" if key.data == "out" else "err_open"] = False
                    elif key.data == "out":
                        out_chunks.append(data)
                        state["line_text"] += data.decode("latin-1")
                    else:
                        err_chunks.append(data)
                    lock.notify_all()
        sel.close()

    def count_lines(prefix):
        return lines_starting(state["line_text"], prefix)

    def missed(step):
        return f"{step['count']} line(s) starting {step['await']!r}" if "count" in step else f"{step['await']!r}"

    reached = [0]  # steps the feeder got to; a must-wait beyond them is judged on the final output

    def feed():
        stdin_fd = proc.stdin.fileno()
        try:
            for step in steps:
                reached[0] += 1
                if "send" in step:
                    if "stops" in step:
                        with lock:
                            res.stops.append((step["stops"], count_lines("bestmove")))
                    data = step["send"].encode("latin-1")
                    while data:
                        n = os.write(stdin_fd, data)
                        data = data[n:]
                elif "sleep" in step:
                    time.sleep(step["sleep"] / 1000.0)
                elif "await" in step:
                    prefix, count = step["await"], step.get("count", 1)
                    deadline = time.monotonic() + step.get("timeout", 10.0) * wait_scale
                    with lock:
                        # An engine that has ended closes its output: what it wrote is all read.
                        while count_lines(prefix) < count and state["out_open"]:
                            left = deadline - time.monotonic()
                            if left <= 0:
                                break
                            lock.wait(min(left, 0.05))
                        if count_lines(prefix) < count and step.get("must"):
                            res.missed_waits.append(missed(step))
                elif "exits" in step:
                    try:
                        proc.wait(timeout=step["exits"] / 1000.0 * wait_scale)
                    except subprocess.TimeoutExpired:
                        res.missed_waits.append(f"the engine's exit within {step['exits']} ms")
                elif step.get("close") == "stdout":
                    with lock:
                        state["close_stdout"] = True
                        res.stdout_closed = True
                        while state["out_open"]:
                            lock.wait(0.05)
                elif step.get("close") == "stdin":
                    break
        except (BrokenPipeError, OSError):
            pass  # the engine has gone: nothing more can be said to it
        try:
            proc.stdin.close()
        except OSError:
            pass

    io = threading.Thread(target=io_loop, daemon=True)
    feeder = threading.Thread(target=feed, daemon=True)
    io.start()
    feeder.start()
    talk = sum(st.get("sleep", 0) / 1000.0 + st.get("timeout", 10.0) * wait_scale * ("await" in st)
               + st.get("exits", 0) / 1000.0 * wait_scale for st in steps) + timeout
    try:
        feeder.join(talk)
        if feeder.is_alive():
            raise subprocess.TimeoutExpired(binary, talk)
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        res.timed_out = True
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except OSError:
            pass
        proc.wait()
    feeder.join(5)
    io.join(5)
    res.returncode = proc.returncode
    res.out = b"".join(out_chunks)
    res.err = b"".join(err_chunks)
    res.elapsed = time.monotonic() - start
    # Waits the feeder never reached (the engine went away first) still had to be met.
    text = res.out.decode("latin-1")
    for step in steps[reached[0]:]:
        if "await" in step and step.get("must"):
            if lines_starting(text, step["await"]) < step.get("count", 1):
                res.missed_waits.append(missed(step))
    return res


def judge(res, valid=False, searches=None, bestmoves=None):
    """The failure found in a finished run, or None when it ended in a legal way.

    Legal endings: status 0, or status 1 right after a fatal header and its message. With valid
    set, the input was well formed, so only status 0 is legal. searches, when given, lists for
    each expected "bestmove" the legal moves of the searched position (None: not known; a move
    found beyond the list is not checked); "bestmove NULL" is legal only where that list is
    empty. bestmoves, when given, is the least and the most number of "bestmove" lines the
    conversation may get: one per search it awaited, plus searches that may or may not have
    ended by themselves before a quit or a further "go".
    """
    # A large table the tool refuses is returned to the engine as a null pointer (it falls back
    # to a smaller table); the tool's notice of that is no report.
    err = ALLOCATION_NOTICE.sub(b"", res.err)
    if res.timed_out:
        return "hang: no exit within the time limit (or input no longer read)"
    if any(m in err for m in SANITIZER_MARKERS):
        return "sanitizer report"
    if res.returncode < 0:
        return f"killed by signal {signal.Signals(-res.returncode).name}"
    if err:
        return "unexpected output on standard error"
    if res.returncode not in (0, 1):
        return f"exit status {res.returncode}"
    lines = res.lines()
    fatal_at = next((i for i, line in enumerate(lines) if line in FATAL_HEADERS), None)
    if res.returncode == 1:
        if fatal_at is None and not res.stdout_closed:
            return "exit status 1 without a fatal header"
        if valid:
            return "fatal exit on well-formed input"
    elif fatal_at is not None:
        return "fatal header but exit status 0"
    if fatal_at is not None:
        # Header, then one message: nothing may follow it.
        rest = res.out.decode("latin-1").split(lines[fatal_at] + "\n", 1)[1]
        if rest.count("\n") > 1 or (rest.count("\n") == 1 and not rest.endswith("\n")):
            return "output after the fatal message"
        if not rest.strip():
            return "fatal header without a message"
    protocol = lines[:fatal_at] if fatal_at is not None else lines
    if not res.stdout_closed and lines and not res.out.endswith(b"\n") and fatal_at is None:
        return "last output line unterminated"
    for line in protocol:
        if not KNOWN_LINE.match(line):
            return f"unexpected output line {line[:80]!r}"
        if line.startswith("bestmove") and not BESTMOVE.match(line):
            return f"malformed bestmove line {line[:80]!r}"
    # The banner comes first, whatever the input: only our own close of the pipe can hide it.
    if not res.stdout_closed and protocol[:2] != BANNER:
        return "banner missing"
    if res.missed_waits:
        return f"expected output never came: {res.missed_waits[0]}"
    found = [line.split()[1] for line in protocol if line.startswith("bestmove")]
    if bestmoves is not None and not res.stdout_closed:
        least, most = bestmoves
        if not least <= len(found) <= most:
            expected = f"{least}" if least == most else f"{least} to {most}"
            return f"{len(found)} bestmove lines, expected {expected}"
    if searches is not None:
        for i, (move, legal) in enumerate(zip(found, searches)):
            if legal is None:
                continue
            if move == "NULL":
                if legal:
                    return f"search {i + 1}: bestmove NULL but there are legal moves ({legal[0]}, ...)"
                continue
            if not legal:
                return f"search {i + 1}: no legal move (mate or stalemate) but bestmove {move}"
            if move not in legal:
                return f"search {i + 1}: bestmove {move} is not legal here"
    return None


def main():
    """engine_run.py --binary B --sanitizer NAME: fails unless B is built with that sanitizer."""
    ap = argparse.ArgumentParser(description=main.__doc__)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--sanitizer", required=True, choices=["", "address", "thread"])
    args = ap.parse_args()
    found = sanitizer_of(args.binary)
    if found != args.sanitizer:
        print(f"{args.binary} is built with {found or 'no sanitizer'}, this build expects "
              f"{args.sanitizer or 'none'}: configure it afresh")
        return 1
    print(f"{args.binary}: {found or 'no sanitizer'}, as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
