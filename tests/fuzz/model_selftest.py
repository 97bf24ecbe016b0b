#!/usr/bin/env python3
"""Pins the fuzzer's own move generator (chess_model.py), which decides whether a bestmove is
legal: leaf counts of well-known positions (en passant through pins and discovered checks,
castling rights and castling through attack, promotions, evasions), both colours, and FEN
records written back exactly as read."""

import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chess_model import Board, START_FEN  # noqa: E402

CASES = [
    (START_FEN, 3, 8902),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467),
    ("r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3, 9467),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379),
    ("n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483),
    ("8/PPPk4/8/8/8/8/4Kppp/8 w - - 0 1", 3, 4699),
    ("2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 4, 19174),
    ("3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 4, 10138),
    ("8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 4, 10276),
    ("8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 4, 13931),
    ("5k2/8/8/8/8/8/8/4K2R w K - 0 1", 4, 6399),
    ("3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 4, 7418),
    ("r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 2, 1141),
    ("r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 2, 1494),
    ("8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 3, 5160),
    ("8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 3, 6559),
]

# Positions reached by moves, as the fuzzer writes them into "position fen": castling rights lost
# by a rook captured at home, by castling, by a rook leaving; en passant made and taken.
EMPTY_CORNERS = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"
FEN_CASES = [
    (EMPTY_CORNERS, ["h1h8"], "r3k2R/8/8/8/8/8/8/R3K3 b Qq - 0 1"),
    (EMPTY_CORNERS, ["a1a8", "e8g8"], "R4rk1/8/8/8/8/8/8/4K2R w K - 1 2"),
    (START_FEN, ["e2e4", "g8f6", "e4e5", "d7d5"], "rnbqkb1r/ppp1pppp/5n2/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"),
    (START_FEN, ["e2e4", "g8f6", "e4e5", "d7d5", "e5d6"], "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3"),
]


def perft(board, depth):
    moves = board.legal_moves()
    if depth == 1:
        return len(moves)
    return sum(perft(board.make(m), depth - 1) for m in moves)


def main():
    failed = 0
    for fen, depth, leaves in CASES:
        board = Board(fen)
        got = perft(board, depth)
        problems = []
        if got != leaves:
            problems.append(f"perft {depth} is {got}, expected {leaves}")
        if board.fen() != fen:
            problems.append(f"written back as {board.fen()}")
        print(f"{'FAIL' if problems else 'ok  '} {fen}: {'; '.join(problems) or leaves}")
        failed += bool(problems)
    for fen, moves, expected in FEN_CASES:
        board = Board(fen)
        for m in moves:
            board = board.make(m)
        ok = board.fen() == expected
        print(f"{'ok  ' if ok else 'FAIL'} {fen} moves {' '.join(moves)}: {board.fen()}")
        failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
