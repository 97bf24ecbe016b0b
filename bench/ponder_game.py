#!/usr/bin/env python3
"""A game in which one engine ponders on every reply it predicts, timed against its clock.

The pondering engine plays against a second engine on a Fischer clock. After each of its moves
it ponders on the reply its "bestmove ... ponder" names ("position ... moves ... MOVE REPLY",
"go ponder ..."); when the opponent plays that reply it sends "ponderhit", otherwise "stop" (its
bestmove is dropped) and a new "go". For every move of the pondering engine it prints whether
the reply was predicted, the time from the opponent's move to the bestmove, and the clock before
and after; a move that takes longer than the clock had left is marked LOST.

    python3 bench/ponder_game.py [--engine build/quentar] [--opponent build/quentar]
                                 [--moves 40] [--tc 10+0.1] [--white]
"""
import argparse
import os
import sys
import time

from uci_engine import UciEngine

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fuzz"))
from chess_model import Board  # noqa: E402


def bestmove(lines):
    words = lines[-1].split()
    return words[1], (words[3] if len(words) >= 4 and words[2] == "ponder" else None)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine", default="build/quentar")
    ap.add_argument("--opponent", default="build/quentar")
    ap.add_argument("--moves", type=int, default=40, help="moves of the pondering engine")
    ap.add_argument("--tc", default="10+0.1", help="seconds + increment, for both sides")
    ap.add_argument("--white", action="store_true", help="the pondering engine plays White")
    args = ap.parse_args()
    base, inc = (float(x) for x in args.tc.split("+"))
    clock = {"us": base * 1000, "them": base * 1000}
    inc_ms = inc * 1000

    us, them = UciEngine(args.engine), UciEngine(args.opponent)
    for e in (us, them):
        e.send("uci")
        e.read_until("uciok")
        e.send("setoption name Ponder value true")
        e.send("ucinewgame")
        e.ready()

    board = Board()
    moves = []
    our_turn = args.white
    pondering = None  # the reply we ponder on, while we do
    predicted = total = 0
    worst = None

    def go_words():
        w, b = (clock["us"], clock["them"]) if args.white else (clock["them"], clock["us"])
        return f"wtime {int(w)} btime {int(b)} winc {int(inc_ms)} binc {int(inc_ms)}"

    print(f"{'move':>4} {'predicted':>9} {'took ms':>8} {'clock before':>12} {'clock after':>11}")
    while total < args.moves and board.legal_moves():
        if our_turn:
            start = time.monotonic()
            before = clock["us"]
            hit = pondering is not None and moves and moves[-1] == pondering
            if hit:
                us.send("ponderhit")
            else:
                if pondering is not None:
                    us.send("stop")
                    us.read_until("bestmove")
                us.send("position startpos moves " + " ".join(moves))
                us.send("go " + go_words())
            move, reply = bestmove(us.read_until("bestmove"))
            took = (time.monotonic() - start) * 1000
            clock["us"] += inc_ms - took
            total += 1
            predicted += hit
            lost = took > before
            worst = took - before if worst is None else max(worst, took - before)
            print(f"{total:>4} {'yes' if hit else 'no':>9} {took:>8.1f} {before:>12.0f} {clock['us']:>11.0f}"
                  + ("  LOST" if lost else ""))
            moves.append(move)
            board = board.make(move)
            pondering = None
            if reply and reply in board.legal_moves():
                pondering = reply
                us.send("position startpos moves " + " ".join(moves + [reply]))
                us.send("go ponder " + go_words())
        else:
            start = time.monotonic()
            them.send("position startpos moves " + " ".join(moves))
            them.send("go " + go_words())
            move, _ = bestmove(them.read_until("bestmove"))
            clock["them"] += inc_ms - (time.monotonic() - start) * 1000
            moves.append(move)
            board = board.make(move)
        our_turn = not our_turn

    if pondering is not None:
        us.send("stop")
        us.read_until("bestmove")
    print(f"{total} moves, {predicted} replies predicted ({100 * predicted / max(total, 1):.0f}%), "
          f"closest to the clock: {-worst:.0f} ms left" if worst is not None else "no moves")
    us.quit()
    them.quit()


if __name__ == "__main__":
    main()
