#!/usr/bin/env python3
"""Seeded UCI fuzzer: feeds generated and mutated command streams to the engine binary.

Every run must end in one of two ways: exit status 0, or exit status 1 right after one of the
fatal headers ("*** ERRORE ***", "*** FEN ERR ***") and its message; well-formed streams must
end with status 0 and every "bestmove" of theirs must be legal. A signal, a sanitizer report, a
hang or any other ending is a failure, and the case that caused it is written as JSON into the
regression directory, which --replay runs again (CI replays tests/fuzz/regressions).

  uci_fuzz.py --binary build/quentar --cases 300 --seed 1        # short run
  uci_fuzz.py --binary build/quentar --cases 100000 --seed 7     # long run
  uci_fuzz.py --binary build/quentar --replay tests/fuzz/regressions
  uci_fuzz.py --binary build/quentar --show 1:42                 # print case 42 of seed 1
"""

import argparse
import json
import multiprocessing
import os
import random
import re
import shlex
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chess_model  # noqa: E402
import engine_run  # noqa: E402
from chess_model import Board, START_FEN  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_REGRESSIONS = os.path.join(HERE, "regressions")

VALID_FENS = [
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",             # stalemate
    "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",             # checkmate
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",            # king and pawn against king
    "8/8/8/8/8/5k2/3p4/5K2 b - - 0 1",
    "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",  # 218 moves, nine queens
    "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1",           # two bishops, both squares
    "4k3/8/8/8/8/8/8/1B2KB2 w - - 0 1",           # two light-square bishops
    "8/P7/8/8/8/8/7p/K6k w - - 0 1",
    "1k6/8/8/8/8/8/8/4K2R w K - 0 1",
    "r3k3/8/8/8/8/8/8/4K3 b q - 99 80",
    "6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1",      # in check on the back rank
    "4k3/4q3/8/8/8/8/4Q3/4K3 w - - 0 1",
    "k7/8/K7/8/8/8/8/7R w - - 0 1",
]

KEYWORDS = ["position", "startpos", "fen", "moves", "go", "depth", "movetime", "wtime", "btime",
            "winc", "binc", "movestogo", "infinite", "ponder", "nodes", "mate", "searchmoves",
            "setoption", "name", "value", "Hash", "PawnsZobrist", "DuzidozMode",
            "DuzidozCPUsSizings", "true", "false", "stop", "quit", "isready", "ucinewgame", "uci",
            "register", "debug", "ponderhit", "GO", "Stop", "-", "w", "b", "KQkq"]

ODD_NUMBERS = ["0", "-1", "1", "2", "-0", "+5", "007", "2147483647", "2147483648", "-2147483648",
               "4294967296", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
               "18446744073709551616", "99999999999999999999999999", "1e9", "1.5", "0x10", "abc",
               "", " ", "-", "--3", "12abc", "\t7", "9223372036854775", "4611686018427387904"]

BYTES_ODD = ["\x00", "\xff", "\x80", "\t", "\r", "\x0b", "\x0c", "\x1b", "\x7f", "\xc3\xa8", " "]


class Builder:
    """Builds one case and keeps the model of what the engine must be doing."""

    def __init__(self, rng, family):
        self.rng = rng
        self.family = family
        self.steps = []
        self.valid = True          # no malformed input so far
        self.pos = Board()         # the engine's position, or None when not known
        self.searching = False     # a "go" was sent and its bestmove not awaited
        self.searches = []         # legal moves for each bestmove in order (None: unchecked)
        self.ended = False         # quit sent or input closed: nothing more counts
        self.paired = True         # the n-th bestmove surely answers the n-th go
        self.awaited = 0           # bestmove lines awaited
        self.maybe = 0             # searches that may or may not answer (ended before a quit or a go)

    def send(self, text):
        self.steps.append({"send": text})

    def line(self, text, eol="\n"):
        self.send(text + eol)

    def sleep(self, ms):
        if ms > 0:
            self.steps.append({"sleep": ms})

    # Model-tracking commands -----------------------------------------------------------------

    def position(self, board, moves, text=None):
        """A well-formed position command (board before moves; text overrides the start)."""
        start = text or ("startpos" if board.fen() == START_FEN and self.rng.random() < 0.7
                         else "fen " + board.fen())
        cmd = "position " + start + (" moves " + " ".join(moves) if moves else "")
        self.line(cmd)
        if self.searching:
            return  # ignored during a search (unless the search has just ended: unknown)
        for m in moves:
            board = board.make(m)
        self.pos = board

    def go(self, words):
        self.line("go" + ("" if not words else " " + words))
        if self.ended:
            return
        if self.searching:
            # Ignored, unless the search has just ended: later bestmoves may be one off.
            self.paired = False
            self.maybe += 1
            return
        self.searching = True
        known = self.pos is not None and self.paired
        self.searches.append(self.pos.legal_moves() if known else None)

    def await_bestmove(self, must=True, timeout=10.0):
        if not self.searching:
            return
        self.steps.append({"await": "bestmove", "count": len(self.searches), "must": must,
                           "timeout": timeout})
        self.awaited = len(self.searches)
        self.searching = False

    def stop_search(self, text):
        """A command that ends the running search; the run tells whether it was still running."""
        step = {"send": text + "\n"}
        if self.searching and self.paired:
            step["stops"] = len(self.searches)
        self.steps.append(step)

    def during_search_unknown(self):
        """A command whose effect depends on whether the search already ended."""
        if self.searching:
            self.pos = None

    def quit(self):
        self.line("quit")
        self.ended = True

    def case(self):
        if not self.valid:
            for s in self.steps:
                s.pop("must", None)
        # A search still running at the end may have ended by itself before the quit.
        most = self.awaited + self.maybe + self.searching
        return {"family": self.family, "valid": self.valid, "steps": self.steps,
                "searches": self.searches if self.valid else None,
                "bestmoves": [self.awaited, most] if self.valid else None}


# Value and word generators --------------------------------------------------------------------

def search_limits(rng, short=True):
    """Limits that end a search by themselves, quickly."""
    r = rng.random()
    if r < 0.35:
        return f"depth {rng.randint(1, 3 if short else 5)}"
    if r < 0.7:
        return f"movetime {rng.randint(1, 120 if short else 400)}"
    if r < 0.85:
        t = rng.randint(50, 3000)
        extra = rng.choice(["", f" winc {rng.randint(0, 50)} binc {rng.randint(0, 50)}",
                            f" movestogo {rng.randint(1, 40)}"])
        return f"wtime {t} btime {t}{extra}"
    return f"depth {rng.randint(1, 2)} movetime {rng.randint(1, 200)}"


def open_limits(rng):
    """Limits that need a stop (or the end of input) to end."""
    return rng.choice(["infinite", "", "depth 60", "movetime 100000", "wtime 9000000 btime 9000000",
                       "depth 200 infinite", "movestogo 5 wtime 600000 btime 600000"])


def hash_value(rng):
    r = rng.random()
    if r < 0.6:
        return str(rng.choice([4, 5, 8, 16, 31, 32, 64, 100, 128]))
    if r < 0.62:
        return str(rng.choice([512, 1024, 16384]))  # large: the memory cap makes them fail
    return rng.choice(["3", "0", "-1", "-4", "16385", "20000", "abc", "", "2147483648",
                       "9223372036854775807", "99999999999999999999", "1e9", "4.5", " 8", "8 "])


def option_line(rng, valid_only=False, names=("Hash", "PawnsZobrist", "DuzidozMode", "DuzidozCPUsSizings")):
    name = rng.choice(names)
    if name == "Hash":
        value = hash_value(rng)
    elif name == "PawnsZobrist":
        value = rng.choice(["1", "2", "3", "4", "16"]) if rng.random() < 0.8 else rng.choice(
            ["0", "-1", "-100", "1024", "2000", "abc", "", "9223372036854775807"])
    elif name == "DuzidozMode":
        value = rng.choice(["true", "false"]) if rng.random() < 0.8 else rng.choice(
            ["TRUE", "False", "1", "", "true ", "yes"])
    else:
        value = str(rng.randint(1, 4)) if rng.random() < 0.8 else rng.choice(
            ["0", "-1", "5", "9", "1000", "-9223372036854775808", "x"])
    if valid_only or rng.random() < 0.85:
        return f"setoption name {name} value {value}"
    # Missing or misplaced parts: all silently ignored.
    return rng.choice([
        f"setoption name {name}", f"setoption value {value} name {name}", "setoption",
        f"setoption name value {value}", f"setoption {name} {value}",
        f"setoption name {name} value", f"setoption name {name}value {value}",
        f"setoption name  {name} value {value}", f"setoption name {name.lower()} value {value}",
        f"setoption name {name} value {value} value {value}", "setoption name value ",
        f"setoptionname {name} value {value}"])


# Longest game line a "position" command may carry.
MAX_GAME_PLIES = 3014


def random_position(rng):
    """A well-formed position: (board before moves, moves)."""
    if rng.random() < 0.08:
        # Knights out and back: repetitions, a large half-move clock, up to the longest game line.
        rounds = rng.choice([1, 2, 3, 25, 100, MAX_GAME_PLIES // 4])
        moves = ["g1f3", "g8f6", "f3g1", "f6g8"] * rounds
        moves += ["g1f3", "g8f6"][: min(2, MAX_GAME_PLIES - len(moves))] if rng.random() < 0.5 else []
        return Board(), moves
    fen = rng.choice(VALID_FENS)
    moves, _ = chess_model.random_game(rng, fen, rng.choice([0, 0, 1, 4, 12, 40, 120]))
    return Board(fen), moves


def crowded_board(rng):
    """A legal board crowded with queens, 5 to 8 a side among a few other men: nearly every move
    captures or checks, and exchanges of queens go on and on."""
    while True:
        squares = rng.sample(range(64), 64)
        board = ["."] * 64
        men = ["K", "k"] + ["Q"] * rng.randint(5, 8) + ["q"] * rng.randint(5, 8)
        men += [rng.choice("RBNP") for _ in range(rng.randint(0, 5))]
        men += [rng.choice("rbnp") for _ in range(rng.randint(0, 5))]
        for man in men:
            s = next(t for t in squares if board[t] == "." and (man not in "Pp" or 8 <= t < 56))
            board[s] = man
        b = Board("4k3/8/8/8/8/8/8/4K3 w - - 0 1")
        b.board, b.side = board, rng.choice("wb")
        passive = b.copy()
        passive.side = "b" if b.side == "w" else "w"
        if not passive.in_check():  # the side that has just moved may not be left in check
            return b


# Families of cases ------------------------------------------------------------------------------

def family_valid_game(rng):
    """Well-formed games: positions, searches that end by themselves, options between them."""
    b = Builder(rng, "valid_game")
    if rng.random() < 0.5:
        b.line("uci")
    for _ in range(rng.randint(1, 4)):
        r = rng.random()
        if r < 0.2:
            b.line(option_line(rng, valid_only=True))
        elif r < 0.3:
            b.line("ucinewgame")
            b.pos = Board()
        if rng.random() < 0.3:
            b.line("isready")
        board, moves = random_position(rng)
        b.position(board, moves)
        b.go(search_limits(rng))
        b.await_bestmove()
    end = rng.random()
    if end < 0.5:
        b.quit()
    return b.case()


def family_interrupt(rng):
    """Searches interrupted by commands, the end of input, or a closed output."""
    b = Builder(rng, "interrupt")
    if rng.random() < 0.5:
        b.line("setoption name DuzidozMode value true")
        b.line(f"setoption name DuzidozCPUsSizings value {rng.choice([2, 3, 4, 4])}")
    for _ in range(rng.randint(1, 3)):
        board, moves = random_position(rng)
        b.position(board, moves)
        b.go(open_limits(rng) if rng.random() < 0.7 else search_limits(rng))
        for _ in range(rng.randint(0, 3)):
            b.sleep(rng.choice([0, 1, 5, 20, 50, 150]))
            r = rng.random()
            if r < 0.2:
                b.line("isready")
            elif r < 0.35:
                b.during_search_unknown()
                board2, moves2 = random_position(rng)
                b.position(board2, moves2)
            elif r < 0.45:
                b.line(option_line(rng))
            elif r < 0.55:
                b.line("uci")
            elif r < 0.65:
                b.go(search_limits(rng))
            elif r < 0.75:
                b.line(rng.choice(["", "garbage", "stopp", " stop", "stop ", "quit now", "ponderhit"]))
            else:
                break
        b.sleep(rng.choice([0, 2, 10, 40, 100, 250]))
        r = rng.random()
        if r < 0.55:
            b.stop_search("stop")
            b.await_bestmove()
        elif r < 0.75:
            # Ends the search exactly as stop does; the position stays as it was (but a search
            # that already ended makes it a new game).
            b.stop_search("ucinewgame")
            b.during_search_unknown()
            b.await_bestmove()
        elif r < 0.85:
            b.quit()
            return b.case()
        elif r < 0.95:
            b.steps.append({"close": "stdin"})  # end of input in the middle of the search
            b.ended = True
            return b.case()
        else:
            b.steps.append({"close": "stdout"})  # the interface went away
            b.line("isready")
            b.valid = False  # nothing can be checked in the output any more
            return b.case()
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def family_smp(rng):
    """Parallel searches with two to sixteen threads (four most often), stopped at random moments,
    options changed between, the count set by the engine's options or the standard one."""
    b = Builder(rng, "smp")
    threads = rng.choice([4, 4, 4, 2, 3, 8, 12, 16])
    if rng.random() < 0.5:
        b.line("setoption name DuzidozMode value true")
        b.line(f"setoption name DuzidozCPUsSizings value {threads}")
    else:
        b.line(f"setoption name Threads value {threads}")
    for _ in range(rng.randint(2, 5)):
        if rng.random() < 0.25:
            # Table sizes change between searches; the thread count stays as it is.
            b.line(option_line(rng, valid_only=True, names=("Hash", "PawnsZobrist")))
        board, moves = random_position(rng)
        b.position(board, moves)
        if rng.random() < 0.5:
            b.go(open_limits(rng))
            b.sleep(rng.choice([0, 1, 3, 10, 30, 80, 200]))
            stopper = rng.choice(["stop", "stop", "ucinewgame"])
            b.stop_search(stopper)
            if stopper == "ucinewgame":
                b.during_search_unknown()
        else:
            b.go(search_limits(rng))
        b.await_bestmove()
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def mutate_fen(rng, fen):
    fields = fen.split()
    place = fields[0]
    r = rng.random()
    if r < 0.35:
        chars = list(place)
        for _ in range(rng.randint(1, 3)):
            i = rng.randrange(len(chars))
            op = rng.random()
            c = rng.choice("pnbrqkPNBRQK123456789/0x ." + "".join(BYTES_ODD[:3]))
            if op < 0.4:
                chars[i] = c
            elif op < 0.7:
                chars.insert(i, c)
            else:
                del chars[i]
            if not chars:
                chars = ["8"]
        fields[0] = "".join(chars)
    elif r < 0.5:
        fields[1] = rng.choice(["x", "W", "B", "white", "", "-", "bw", "b", "w"])
    elif r < 0.65:
        fields[2] = rng.choice(["QK", "KQkq-", "kqKQ", "KK", "KQkqK", "-K", "K-", "", "Kq", "q",
                                "KQkq", "abc", "KQkQ"])
    elif r < 0.78:
        fields[3] = rng.choice(["e3", "e6", "a9", "i3", "h0", "z", "-", "", "a", "a1", "h8", "e", "33",
                                "`1", "\x00\x00", "e3e", "--", "d6", "c3"])
    elif r < 0.88:
        i = rng.choice([4, 5]) if len(fields) > 5 else len(fields) - 1
        fields[i] = rng.choice(ODD_NUMBERS)
    elif r < 0.94:
        fields = fields[: rng.randint(1, 5)]  # short records
    else:
        fields = fields + [rng.choice(ODD_NUMBERS + KEYWORDS)]
    sep = " " if rng.random() < 0.85 else rng.choice(["  ", "\t", " \x00 "])
    return sep.join(fields)


def family_bad_fen(rng):
    b = Builder(rng, "bad_fen")
    b.valid = False
    fen = rng.choice(VALID_FENS) if rng.random() < 0.6 else Board().fen()
    if rng.random() < 0.3:
        moves, board = chess_model.random_game(rng, fen, rng.randint(1, 60))
        fen = board.fen()
    tail = ""
    if rng.random() < 0.4:
        tail = " moves " + " ".join(Board(fen).legal_moves()[:1] or ["e2e4"])
    b.line("position fen " + mutate_fen(rng, fen) + tail)
    b.line("go " + search_limits(rng))
    if rng.random() < 0.5:
        b.line("isready")
    b.steps.append({"await": "bestmove", "count": 1, "timeout": 3.0})
    if rng.random() < 0.6:
        b.quit()
    return b.case()


def mutate_moves(rng, board, moves):
    moves = list(moves)
    if not moves:
        moves = ["e2e4"]
    i = rng.randrange(len(moves))
    r = rng.random()
    if r < 0.2:
        moves[i] = rng.choice("abcdefghi") + rng.choice("123456789") + rng.choice("abcdefghi") + rng.choice("0123456789")
    elif r < 0.3:
        moves[i] = moves[i][: rng.randint(0, 4)]
    elif r < 0.4:
        moves[i] = moves[i] + rng.choice(["q", "n", "x", "Q", "qq", "\x00", "1"])
    elif r < 0.5:
        moves[i] = moves[i].upper()
    elif r < 0.6:
        moves.insert(i, rng.choice(["0000", "e1g1", "e8g8", "e1c1", "a7a8q", "e7e8k", "O-O", "e4", "Nf3",
                                    "moves", "-", "a1a1", "h8h8q"]))
    elif r < 0.7:
        j = rng.randrange(len(moves))
        moves[i], moves[j] = moves[j], moves[i]
    elif r < 0.8:
        moves.insert(i, moves[i])  # the same move twice: the other side's turn in between
    elif r < 0.9:
        return " ".join(moves).replace(" ", rng.choice(["  ", "\t", "   ", ""]), 1)
    else:
        # A legal move list that leaves a move which puts or leaves the own king in check.
        bad = [m for m in board.pseudo_moves() if m not in board.legal_moves()]
        moves = moves[:i] if i else []
        if bad:
            moves.append(rng.choice(bad))
    return " ".join(moves)


def family_bad_moves(rng):
    b = Builder(rng, "bad_moves")
    b.valid = False
    fen = rng.choice(VALID_FENS)
    moves, _ = chess_model.random_game(rng, fen, rng.randint(1, 50))
    start = "startpos" if fen == START_FEN and rng.random() < 0.5 else "fen " + fen
    shape = rng.random()
    if shape < 0.85:
        b.line(f"position {start} moves " + mutate_moves(rng, Board(fen), moves))
    elif shape < 0.9:
        b.line(f"position {start} moves")
    elif shape < 0.95:
        b.line(f"position {start} " + " ".join(moves))  # no "moves" word
    else:
        b.line("position moves " + " ".join(moves[:3]))
    b.line("go " + search_limits(rng))
    b.steps.append({"await": "bestmove", "count": 1, "timeout": 3.0})
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def family_go_words(rng):
    b = Builder(rng, "go_words")
    board, moves = random_position(rng)
    b.position(board, moves)
    words = []
    for _ in range(rng.randint(1, 5)):
        r = rng.random()
        if r < 0.5:
            word = rng.choice(["depth", "movetime", "wtime", "btime", "winc", "binc", "movestogo"])
            words.append(word)
            if rng.random() < 0.85:
                words.append(rng.choice(ODD_NUMBERS[:20]).strip() or "0")
        elif r < 0.7:
            words.append(rng.choice(["infinite", "ponder", "nodes", "mate", "searchmoves", "Depth",
                                     "depth=3", "e2e4", "go", "-"]))
        else:
            words.append(rng.choice(ODD_NUMBERS).strip() or "x")
    sep = rng.choice([" ", " ", "  ", "\t", " \r"])
    b.valid = False
    b.line(("go" if rng.random() < 0.8 else rng.choice(["goo", "go!", "gox", "GO"])) + sep + sep.join(words))
    b.sleep(rng.choice([0, 10, 100]))
    b.line("stop")
    b.steps.append({"await": "bestmove", "count": 1, "timeout": 3.0})
    b.line("isready")
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def blanks(rng):
    """Separators the protocol allows between and around words."""
    return rng.choice([" ", " ", " ", "  ", "\t", " \t "])


def family_requests(rng):
    """Well-formed requests beyond depth and clock limits: node and mate limits, searchmoves,
    pondering with ponderhit or stop, MultiPV, with any blanks between and around words."""
    b = Builder(rng, "requests")
    if rng.random() < 0.5:
        b.line(f"setoption name MultiPV value {rng.choice([1, 2, 3, 5])}")
    if rng.random() < 0.3:
        b.line("setoption name Ponder value true")
    if rng.random() < 0.2:
        b.line("setoption name Clear Hash")
    for _ in range(rng.randint(1, 3)):
        board, moves = random_position(rng)
        b.position(board, moves)
        legal = b.pos.legal_moves()
        sep = blanks(rng)
        lead = rng.choice(["", "", " ", "\t"])
        r = rng.random()
        if r < 0.3:
            b.line(lead + sep.join(["go", "nodes", str(rng.choice([1, 2, 50, 400, 3000, 20000]))]) + lead)
            b.searching = True
            b.searches.append(legal)
        elif r < 0.5:
            limit = rng.choice(["depth", "movetime"])
            words = ["go", "mate", str(rng.randint(1, 3)), limit, str(rng.randint(1, 4 if limit == "depth" else 150))]
            b.line(lead + sep.join(words))
            b.searching = True
            b.searches.append(legal)
        elif r < 0.75:
            listed = rng.sample(legal, min(len(legal), rng.randint(1, 4))) if legal else []
            junk = rng.sample(["e2e4", "a1a1", "zz", "e7e8q", "0000", "h1h8"], rng.randint(0, 2))
            words = listed + junk
            rng.shuffle(words)
            tail = rng.choice([["depth", str(rng.randint(1, 4))], ["movetime", str(rng.randint(1, 100))]])
            order = rng.random() < 0.5
            b.line(sep.join(["go"] + (tail + ["searchmoves"] + words if order else ["searchmoves"] + words + tail)))
            b.searching = True
            # Only the listed legal moves may be answered (a "junk" word may be one); none listed
            # leaves every move.
            allowed = [m for m in legal if m in words]
            b.searches.append(allowed if allowed else legal)
        else:
            t = rng.choice([300, 1000, 3000])
            b.line(sep.join(["go", "ponder", "wtime", str(t), "btime", str(t)]))
            b.searching = True
            b.searches.append(legal)
            b.sleep(rng.choice([0, 5, 50, 200]))
            b.stop_search(rng.choice(["ponderhit", "stop", lead + "ponderhit" + lead]))
        b.await_bestmove()
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def family_crowded(rng):
    """Depth-limited searches on boards crowded with queens: each must answer like any other."""
    b = Builder(rng, "crowded")
    for _ in range(rng.randint(1, 3)):
        b.position(crowded_board(rng), [])
        b.go(f"depth {rng.randint(1, 2)}")
        b.await_bestmove()
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def family_options(rng):
    b = Builder(rng, "options")
    for _ in range(rng.randint(1, 8)):
        b.line(option_line(rng))
    b.valid = True
    b.line("isready")
    board, moves = random_position(rng)
    b.position(board, moves)
    b.go(search_limits(rng))
    b.await_bestmove()
    b.line(option_line(rng))
    b.go(search_limits(rng))
    b.await_bestmove()
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def long_text(rng, n):
    kind = rng.random()
    if kind < 0.25:
        return "position startpos moves " + " ".join(["g1f3 g8f6 f3g1 f6g8"] * (n // 20))
    if kind < 0.4:
        return "setoption name " + "x" * n + " value 4"
    if kind < 0.55:
        return "go " + "depth 1 " * (n // 8)
    if kind < 0.7:
        return "position fen " + "8/" * (n // 2)
    if kind < 0.8:
        return " " * n
    if kind < 0.9:
        return "".join(rng.choice("abcdefgh12345678 /") for _ in range(n))
    return "isready" + "x" * n


def family_long_lines(rng):
    b = Builder(rng, "long_lines")
    b.valid = False
    n = rng.choice([65533, 65534, 65535, 65536, 65537, 70000, 70000, 140000])
    b.line(long_text(rng, n)[:n])
    b.line("isready")
    board, moves = random_position(rng)
    b.line("position fen " + board.fen())
    b.line("go depth 1")
    b.steps.append({"await": "bestmove", "count": 1, "timeout": 3.0})
    if rng.random() < 0.5:
        b.line("go infinite")
        b.sleep(rng.choice([0, 20]))
        b.line(long_text(rng, 70000))
        b.line("stop")
    if rng.random() < 0.5:
        b.quit()
    return b.case()


def family_bytes(rng):
    """Raw bytes: empty lines, CR LF, binary, unterminated last line."""
    b = Builder(rng, "bytes")
    b.valid = False
    lines = ["uci", "isready", "position startpos", "position startpos moves e2e4 e7e5",
             "go depth 1", "stop", "ucinewgame", "setoption name Hash value 8", "", "", "quit"]
    out = []
    for _ in range(rng.randint(1, 12)):
        r = rng.random()
        if r < 0.4:
            line = rng.choice(lines)
        elif r < 0.7:
            line = "".join(chr(rng.randrange(256)) for _ in range(rng.randint(0, 40)))
        else:
            base = list(rng.choice(lines[:8]))
            for _ in range(rng.randint(1, 3)):
                base.insert(rng.randint(0, len(base)), rng.choice(BYTES_ODD))
            line = "".join(base)
        out.append(line + rng.choice(["\n", "\n", "\r\n", "\r", "\n\n", "\r\r\n"]))
    text = "".join(out)
    if rng.random() < 0.3:
        text = text.rstrip("\n")  # the last line has no newline
    b.send(text)
    return b.case()


def havoc(rng, case):
    """Byte and token mutations over the text of a generated case."""
    case["family"] += "+havoc"
    case["valid"] = False
    case["searches"] = None
    case["bestmoves"] = None
    sends = [s for s in case["steps"] if "send" in s]
    for s in case["steps"]:
        s.pop("must", None)
        if "await" in s:
            s["timeout"] = 2.0  # the search awaited may never have started
    for _ in range(rng.randint(1, 4)):
        s = rng.choice(sends)
        text = s["send"]
        r = rng.random()
        if r < 0.3 and text:
            i = rng.randrange(len(text))
            text = text[:i] + chr(rng.randrange(256)) + text[i + 1:]
        elif r < 0.5:
            tokens = text.split(" ")
            i = rng.randrange(len(tokens))
            tokens[i] = rng.choice(KEYWORDS + ODD_NUMBERS)
            text = " ".join(tokens)
        elif r < 0.65:
            tokens = text.split(" ")
            if len(tokens) > 1:
                del tokens[rng.randrange(len(tokens))]
            text = " ".join(tokens)
        elif r < 0.8:
            i = rng.randint(0, len(text))
            text = text[:i] + rng.choice(BYTES_ODD + ["\n", "\r\n"]) + text[i:]
        else:
            i = rng.randint(0, len(text))
            text = text[:i] + text[i:i + rng.randint(1, 30)] + text[i:]  # repeat a stretch
        s["send"] = text
    return case


FAMILIES = [
    (family_valid_game, 20), (family_interrupt, 18), (family_smp, 8), (family_bad_fen, 12),
    (family_bad_moves, 10), (family_go_words, 8), (family_options, 8), (family_long_lines, 4),
    (family_bytes, 8), (family_requests, 10), (family_crowded, 6),
]
HAVOC_RATE = 0.12


def generate(seed, index, only=None):
    rng = random.Random(f"{seed}:{index}")
    funcs, weights = zip(*[f for f in FAMILIES if not only or f[0].__name__[7:] in only])
    family = rng.choices(funcs, weights)[0]
    case = family(rng)
    if family in (family_valid_game, family_interrupt, family_smp, family_options) and rng.random() < HAVOC_RATE:
        case = havoc(rng, case)
    case["seed"] = f"{seed}:{index}"
    return case


# Running --------------------------------------------------------------------------------------

CONFIG = {}


def init_worker(config):
    CONFIG.update(config)
    if config["memory_mb"]:
        engine_run.limit_memory(config["memory_mb"])


def case_timeout(case):
    return CONFIG["timeout"] * CONFIG["slow"]


# The engine makes its tables resident at once, so without an address-space cap (sanitizer
# builds) the largest sizes would really be filled: they are run at 1024 MB there instead.
UNCAPPED_HASH = re.compile(r"(setoption name Hash value )([0-9]+)(?![0-9])")


def uncapped_size(match):
    mb = int(match.group(2))
    return match.group(1) + ("1024" if 1024 < mb <= 16384 else match.group(2))


def steps_for_run(steps):
    if CONFIG["memory_mb"]:
        return steps
    return [dict(step, send=UNCAPPED_HASH.sub(uncapped_size, step["send"])) if "send" in step else step
            for step in steps]


def run_case(case):
    def once():
        res = engine_run.run(CONFIG["binary"], steps_for_run(case["steps"]), case_timeout(case),
                             wait_scale=CONFIG["slow"], launcher=CONFIG["launcher"])
        return res, engine_run.judge(res, case.get("valid", False), case.get("searches"), case.get("bestmoves"))
    res, failure = once()
    # An emulator (Wine) now and then breaks a process in its own teardown: under a launcher a
    # failure counts only when the case fails again, and the first one is reported.
    if failure and CONFIG["launcher"]:
        print(f"note: case {case.get('seed', '?')} failed once under {' '.join(CONFIG['launcher'])}: "
              f"{failure}; running it again", flush=True)
        res, failure = once()
    return case, failure, res


def run_index(index):
    case = generate(CONFIG["seed"], index, CONFIG["families"])
    case, failure, res = run_case(case)
    if failure:
        return case, failure, res.returncode, res.err.decode("latin-1")[-4000:], res.out.decode("latin-1")[-2000:]
    # The kind of legal ending, and what the searches were seen to do, for the summary.
    ending = "exit 0" if res.returncode == 0 else "fatal " + ("FEN" if b"*** FEN ERR ***" in res.out else "ERRORE")
    answered = sum(1 for line in res.lines() if line.startswith("bestmove "))
    stopped = sum(1 for n, seen in res.stops if seen < n <= answered)
    return case["family"], None, ending, None, (answered, stopped)


def save_case(directory, case, failure, stderr):
    os.makedirs(directory, exist_ok=True)
    name = f"{case['family'].replace('+', '-')}-{case['seed'].replace(':', '-')}.json"
    record = dict(case)
    record["failure"] = failure
    record["stderr_head"] = stderr[:1500] if stderr else ""
    with open(os.path.join(directory, name), "w") as f:
        json.dump(record, f, indent=1)
    return name


def load_cases(directory):
    """JSON cases, and plain files whose bytes are sent as they stand (then input closes)."""
    cases = []
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if name.endswith(".json"):
            with open(path) as f:
                case = json.load(f)
        elif name.endswith((".txt", ".uci", ".bin")):
            with open(path, "rb") as f:
                case = {"family": "file", "valid": False, "searches": None,
                        "steps": [{"send": f.read().decode("latin-1")}]}
        else:
            continue
        case["seed"] = name
        cases.append(case)
    return cases


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("--cases", type=int, default=300)
    ap.add_argument("--seed", default="1")
    ap.add_argument("--start", type=int, default=0, help="first case index")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)), help="default: one per usable core")
    ap.add_argument("--timeout", type=float, default=15.0, help="seconds per case before the slow factor")
    ap.add_argument("--save", default=DEFAULT_REGRESSIONS, help="directory for failing cases ('' to not save)")
    ap.add_argument("--replay", help="run the cases of this directory instead of generated ones")
    ap.add_argument("--show", help="print the generated case SEED:INDEX as JSON and exit")
    ap.add_argument("--families", help="comma-separated families to draw from (default: all): " +
                    ", ".join(f[0].__name__[7:] for f in FAMILIES))
    ap.add_argument("--memory-mb", type=int, default=-1,
                    help="address-space cap per engine (default 3072, none for sanitizer builds or a launcher)")
    ap.add_argument("--launcher", default="",
                    help="command that runs the binary (e.g. wine or /usr/lib/wine/wine64; Wine reserves too "
                         "much address space for a cap: Hash sizes above 1024 are run at 1024 there)")
    args = ap.parse_args()

    if args.show:
        seed, index = args.show.rsplit(":", 1)
        families = args.families.split(",") if args.families else None
        print(json.dumps(generate(seed, int(index), families), indent=1))
        return 0
    sanitizer = engine_run.sanitizer_of(args.binary)
    launcher = shlex.split(args.launcher)
    memory = args.memory_mb if args.memory_mb >= 0 else (0 if sanitizer or launcher else 3072)
    families = args.families.split(",") if args.families else None
    config = {"binary": os.path.abspath(args.binary), "seed": args.seed, "timeout": args.timeout,
              "families": families,
              "slow": engine_run.slow_factor(sanitizer, launcher), "memory_mb": memory, "launcher": launcher}
    jobs = max(1, args.jobs)
    started = time.monotonic()
    failures = 0
    families = {}
    endings = {}
    observed = {}  # family: [bestmove lines read, searches a stop or ucinewgame reached running]
    with multiprocessing.Pool(jobs, initializer=init_worker, initargs=(config,)) as pool:
        if args.replay:
            cases = load_cases(args.replay)
            results = pool.imap_unordered(run_case, cases)
            for case, failure, res in results:
                families[case["family"]] = families.get(case["family"], 0) + 1
                if failure:
                    failures += 1
                    print(f"FAIL {case['seed']}: {failure} (exit {res.returncode})")
                    print(res.err.decode("latin-1")[-3000:], end="")
            total = len(cases)
        else:
            indices = range(args.start, args.start + args.cases)
            step = max(1000, args.cases // 20)  # progress lines on long runs
            done = 0
            for family, failure, code, err, out in pool.imap_unordered(run_index, indices, chunksize=4):
                done += 1
                if args.cases >= 5000 and done % step == 0:
                    print(f"... {done} cases, {failures} failed, {time.monotonic() - started:.0f} s", flush=True)
                if failure:
                    case = family
                    failures += 1
                    saved = save_case(args.save, case, failure, err) if args.save else "(not saved)"
                    print(f"FAIL {case['seed']} [{case['family']}]: {failure} (exit {code}) -> {saved}")
                    if err:
                        print(err[-3000:], end="")
                    else:
                        print("  last output:", out[-300:].replace("\n", "\n  "))
                    family = case["family"]
                else:
                    endings[code] = endings.get(code, 0) + 1
                    seen = observed.setdefault(family, [0, 0])
                    seen[0] += out[0]
                    seen[1] += out[1]
                families[family] = families.get(family, 0) + 1
            total = args.cases
    elapsed = time.monotonic() - started
    mix = ", ".join(f"{k} {v}" for k, v in sorted(families.items()))
    tool = (sanitizer or "no sanitizer") + (f", run by {args.launcher}" if launcher else "")
    source = f"replay of {args.replay}" if args.replay else f"seed {args.seed}"
    ends = ", ".join(f"{k} {v}" for k, v in sorted(endings.items()))
    print(f"{total} cases ({tool}, {jobs} jobs, {source}) in {elapsed:.1f} s: "
          f"{failures} failed [{mix}]" + (f" [passed: {ends}]" if ends else ""))
    for family in ("interrupt", "smp"):
        if family in observed:
            answered, stopped = observed[family]
            print(f"passed {family} cases: {answered} bestmoves read, {stopped} of them after a stop or "
                  f"ucinewgame that reached the search still running" + (" (2 to 16 threads)" if family == "smp" else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
