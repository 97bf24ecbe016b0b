#!/usr/bin/env python3
"""Parallel speedup: time to a fixed depth with N threads against one thread.

Two engine processes (one thread; DuzidozMode with N threads) search each of 20 middlegame
positions from a new game, alternating which goes first so that a slow spell of a shared machine
falls on both. Prints one line per search pair and the geometric means of the time ratio and of
the node ratio.

    python3 bench/smp_speedup.py [--engine build/quentar] [--depth 16] [--threads 4] [--reps 1]
"""
import argparse
import math
import re
import time

from uci_engine import UciEngine

POSITIONS = [
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "r2q1rk1/pp2ppbp/2p2np1/6B1/3PP1b1/Q1P2N2/P4PPP/3RKB1R b K - 0 13",
    "3r1rk1/p4ppp/1qp5/2p1p3/4P1n1/1PN3P1/P1PQ1P1P/R4RK1 w - - 0 18",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bqk2r/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQkq - 0 7",
    "r2qkb1r/pp1n1ppp/2p1pn2/3p1b2/2PP4/1QN1PN2/PP3PPP/R1B1KB1R w KQkq - 2 7",
    "r1bq1rk1/pp3pbp/2np1np1/2p1p3/2P1P3/2NP1NP1/PP3PBP/R1BQ1RK1 w - - 0 9",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 2 11",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 4 11",
    "r1bqr1k1/pp1n1pbp/2pp1np1/4p3/2PPP3/2N1BP2/PP1QN1PP/R3KB1R w KQ - 4 9",
    "r2qr1k1/pb1nbppp/1p2pn2/2pp4/3P1B2/2PBPN1P/PP1N1PP1/R2QR1K1 w - - 2 11",
    "r1b2rk1/pp1nqppp/2pbpn2/3p4/2PP4/2NBPN2/PPQ2PPP/R1B2RK1 w - - 4 9",
    "2kr1b1r/ppqn1ppp/2p1pn2/7b/3P3P/3Q1NN1/PPPB1PP1/2KR3R w - - 5 13",
    "r4rk1/pp1qppbp/2np1np1/8/2PNP1b1/2N1BP2/PP1Q2PP/R3KB1R w KQ - 1 11",
    "r1bq1rk1/4bppp/p1np1n2/1pp1p3/4P3/2PP1N1P/PPB2PP1/RNBQR1K1 w - - 0 11",
    "rn1q1rk1/pbp1bppp/1p2pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQ1RK1 w - - 2 8",
    "r2q1rk1/ppp1bppp/2n1bn2/3pp3/8/1P1P1NP1/PBPNPPBP/R2Q1RK1 w - - 0 9",
    "2r2rk1/1bqnbppp/pp1ppn2/8/2PNP3/1PN1BP2/P2QB1PP/2RR2K1 w - - 1 15",
]


class Engine(UciEngine):
    def __init__(self, command, threads, hash_mb):
        super().__init__(command)
        self.send("uci")
        self.read_until("uciok")
        self.send(f"setoption name Hash value {hash_mb}")
        if threads > 1:
            self.send("setoption name DuzidozMode value true")
            self.send(f"setoption name DuzidozCPUsSizings value {threads}")

    def search(self, fen, depth):
        """Seconds from "go" to "bestmove", nodes of the last PV line, and the best move."""
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.ready()
        start = time.monotonic()
        self.send(f"go depth {depth}")
        lines = self.read_until("bestmove")
        seconds = time.monotonic() - start
        nodes = 0
        for line in lines:
            found = re.search(r" nodes (\d+)", line)
            if found:
                nodes = int(found.group(1))
        return seconds, nodes, lines[-1].split()[1]



def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="build/quentar")
    parser.add_argument("--depth", type=int, default=16)
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--reps", type=int, default=1, help="searches of each position per engine")
    parser.add_argument("--hash", type=int, default=128, help="MB, both engines")
    args = parser.parse_args()

    single = Engine(args.engine, 1, args.hash)
    parallel = Engine(args.engine, args.threads, args.hash)
    time_logs, node_logs = [], []
    pair = 0
    for index, fen in enumerate(POSITIONS):
        for _ in range(args.reps):
            if pair % 2 == 0:
                t1, n1, m1 = single.search(fen, args.depth)
                tn, nn, mn = parallel.search(fen, args.depth)
            else:
                tn, nn, mn = parallel.search(fen, args.depth)
                t1, n1, m1 = single.search(fen, args.depth)
            pair += 1
            time_logs.append(math.log(t1 / tn))
            node_logs.append(math.log(nn / max(n1, 1)))
            print(f"{index:2d}  1 thread {t1:7.2f} s {n1:11d}  {args.threads} threads {tn:7.2f} s "
                  f"{nn:11d}  speedup {t1 / tn:5.2f}  nodes x{nn / max(n1, 1):4.2f}  {m1} {mn}",
                  flush=True)
    speedup = math.exp(sum(time_logs) / len(time_logs))
    nodes = math.exp(sum(node_logs) / len(node_logs))
    print(f"geometric mean over {len(time_logs)} pairs: speedup {speedup:.2f}, node ratio {nodes:.2f}")
    single.quit()
    parallel.quit()


if __name__ == "__main__":
    main()
