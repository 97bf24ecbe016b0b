#!/usr/bin/env python3
"""Time to "bestmove" of the first searches of a game, as a GUI sees it.

Three measurements, for one or more engines side by side (run in turn, case by case):
  game   Hash 1024: the first search after start-up and after each of 5 "ucinewgame"s, after
         1.e4, with "go movetime 100" and with "go wtime 1000 btime 1000";
  fresh  default options, N fresh processes: uci, isready, position, "go wtime 300 btime 300";
  warm   Hash 1024: nodes per second of a fixed-depth search after "ucinewgame" in a fresh
         process, and of the same search after a second "ucinewgame" (same node count).

  python3 bench/first_search.py build/quentar [other-engine ...] [--fresh 40] [--depth 14]
"""
import argparse
import time

from uci_engine import UciEngine

E4 = "position startpos moves e2e4"
WARM_POSITIONS = [
    "position fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "position fen 8/pp3k2/2p1p1p1/3pP1P1/3P4/1PP1K3/P7/8 w - - 0 30",
]


class Engine(UciEngine):
    def timed_go(self, go):
        start = time.perf_counter()
        self.send(go)
        lines = self.read_until("bestmove")
        return (time.perf_counter() - start) * 1000, lines



def game(command, go, games=5):
    e = Engine(command)
    e.send("setoption name Hash value 1024")
    e.ready()
    times = []
    for g in range(games + 1):
        if g:
            e.send("ucinewgame")
            e.ready()
        e.send(E4)
        times.append(e.timed_go(go)[0])
    e.quit()
    return times


def fresh(command):
    e = Engine(command)
    e.send("uci")
    e.read_until("uciok")
    e.ready()
    e.send(E4)
    ms = e.timed_go("go wtime 300 btime 300")[0]
    e.quit()
    return ms


def nodes_nps_of(lines):
    for line in reversed(lines):
        words = line.split()
        if "pv" in words and "nodes" in words and "nps" in words:
            return int(words[words.index("nodes") + 1]), int(words[words.index("nps") + 1])
    return 0, 0


def warm(command, depth):
    """Each position twice after "ucinewgame" at Hash 1024: first in a fresh process, then again
    once that search has been through the table. Both searches see the same node count."""
    pairs = []
    for position in WARM_POSITIONS:
        e = Engine(command)
        e.send("setoption name Hash value 1024")
        runs = []
        for _ in range(2):
            e.send("ucinewgame")
            e.ready()
            e.send(position)
            runs.append(nodes_nps_of(e.timed_go(f"go depth {depth}")[1]))
        e.quit()
        pairs.append(runs)
    return pairs


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("engines", nargs="+")
    ap.add_argument("--fresh", type=int, default=40, help="fresh processes per engine")
    ap.add_argument("--depth", type=int, default=14, help="depth of the warm/cold searches")
    args = ap.parse_args()
    for go, limit in (("go movetime 100", 120), ("go wtime 1000 btime 1000", 490)):
        for command in args.engines:
            t = game(command, go)
            print(f"{command}: Hash 1024, {go}: " + " ".join(f"{x:.0f}" for x in t) +
                  f" ms (max {max(t):.0f}, limit {limit})")
    results = {c: [] for c in args.engines}
    for _ in range(args.fresh):
        for command in args.engines:
            results[command].append(fresh(command))
    for command, t in results.items():
        t.sort()
        print(f"{command}: {len(t)} fresh processes, go wtime 300: median {t[len(t) // 2]:.0f} ms, "
              f"max {t[-1]:.0f} ms")
    for command in args.engines:
        pairs = warm(command, args.depth)
        text = ", ".join(f"{a[0]}/{b[0]} nodes {a[1] / 1e6:.2f}M/{b[1] / 1e6:.2f}M nps" for a, b in pairs)
        ratio = sum(a[1] for a, _ in pairs) / max(1, sum(b[1] for _, b in pairs))
        print(f"{command}: depth {args.depth}, first search after ucinewgame / the same again: {text} "
              f"(nps ratio {ratio:.2f})")


if __name__ == "__main__":
    main()
