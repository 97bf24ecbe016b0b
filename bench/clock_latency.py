#!/usr/bin/env python3
"""Time from "go" to "bestmove" on tiny clocks, as a GUI sees it.

For each clock (milliseconds left for both sides, no increment) and each engine configuration,
every position is searched once per round with "go wtime T btime T" in one engine process, after
"isready"; the wall time from writing "go" to reading "bestmove" is measured. Prints the median
and the largest time per clock and configuration, how many searches took longer than the whole
clock, and how many answered "bestmove NULL".

    python3 bench/clock_latency.py --engine build/quentar [--engine OTHER ...]
        [--clocks 8,10,15,20,50] [--threads 1,4] [--cores 0,1] [--rounds 5]

--cores runs the engine pinned to those processors (taskset), for the threads-on-few-cores case.
"""
import argparse
import statistics
import subprocess
import sys
import time

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r2q1rk1/pp2ppbp/2p2np1/6B1/3PP1b1/Q1P2N2/P4PPP/3RKB1R b K - 0 13",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    # Crowded boards: a first iteration long enough to be cut short.
    "2B5/1Nnqb1k1/8/1QB1b1qQ/2r4R/K3N3/3n1Q1q/3R1r2 b - - 0 1",
    "3r1R2/3N1q1Q/k3n3/2R4r/1qb1B1Qq/8/1nNQB1K1/2b5 w - - 0 1",
]


def run(command, threads, clocks, rounds):
    p = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        p.stdin.write(line + "\n")
        p.stdin.flush()

    def until(prefix):
        while True:
            line = p.stdout.readline()
            if not line:
                sys.exit("the engine ended unexpectedly")
            if line.startswith(prefix):
                return line.strip()

    send("uci")
    until("uciok")
    if threads > 1:
        send("setoption name DuzidozMode value true")
        send(f"setoption name DuzidozCPUsSizings value {threads}")
    results = {}
    for clock in clocks:
        times, nulls = [], 0
        for _ in range(rounds):
            for fen in POSITIONS:
                send("ucinewgame")
                send("position fen " + fen)
                send("isready")
                until("readyok")
                start = time.perf_counter()
                send(f"go wtime {clock} btime {clock}")
                answer = until("bestmove")
                times.append((time.perf_counter() - start) * 1000)
                nulls += answer == "bestmove NULL"
        results[clock] = (statistics.median(times), max(times), sum(t > clock for t in times), len(times), nulls)
    send("quit")
    p.wait()
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine", action="append", required=True)
    ap.add_argument("--clocks", default="8,10,15,20,50")
    ap.add_argument("--threads", default="1,4")
    ap.add_argument("--cores", default="", help="also run pinned to these processors, e.g. 0,1")
    ap.add_argument("--rounds", type=int, default=5)
    args = ap.parse_args()
    clocks = [int(c) for c in args.clocks.split(",")]
    configs = [(t, "") for t in (int(x) for x in args.threads.split(","))]
    if args.cores:
        configs += [(t, args.cores) for t, _ in configs if t > 1]
    print(f"{'engine':<28} {'threads':>7} {'cores':>6} {'clock':>5} {'median ms':>9} {'max ms':>7} "
          f"{'over clock':>10} {'NULL':>5}")
    for threads, cores in configs:
        for engine in args.engine:
            command = (["taskset", "-c", cores] if cores else []) + [engine]
            for clock, (median, worst, over, n, nulls) in run(command, threads, clocks, args.rounds).items():
                print(f"{engine[-28:]:<28} {threads:>7} {cores or 'all':>6} {clock:>5} {median:>9.1f} "
                      f"{worst:>7.1f} {over:>5}/{n:<4} {nulls:>5}")


if __name__ == "__main__":
    main()
