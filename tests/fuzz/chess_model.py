"""A small, slow, obviously-correct chess model for the UCI test drivers.

It knows just enough to build valid games, name the legal moves of a position and write FEN
records, so the drivers can tell a valid command stream from a malformed one and check that a
"bestmove" is legal. Squares are 0..63 with a1 = 0, h8 = 63.
"""

START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"

KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
KING_STEPS = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1)]
ROOK_DIRS = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP_DIRS = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def square_name(s):
    return "abcdefgh"[s & 7] + "12345678"[s >> 3]


def square_of(text):
    return (ord(text[0]) - ord("a")) + 8 * (ord(text[1]) - ord("1"))


def _step(s, df, dr):
    f, r = (s & 7) + df, (s >> 3) + dr
    if 0 <= f < 8 and 0 <= r < 8:
        return r * 8 + f
    return None


class Board:
    """Position record: board[64] of FEN letters or '.', side 'w'/'b', castling text, ep square."""

    def __init__(self, fen=START_FEN):
        fields = fen.split()
        self.board = ["."] * 64
        rank, file = 7, 0
        for c in fields[0]:
            if c == "/":
                rank, file = rank - 1, 0
            elif c.isdigit():
                file += int(c)
            else:
                self.board[rank * 8 + file] = c
                file += 1
        self.side = fields[1]
        self.castling = "" if fields[2] == "-" else fields[2]
        self.ep = None if fields[3] == "-" else square_of(fields[3])
        self.halfmove = int(fields[4]) if len(fields) > 4 else 0
        self.fullmove = int(fields[5]) if len(fields) > 5 else 1

    def copy(self):
        b = Board.__new__(Board)
        b.board = list(self.board)
        b.side, b.castling, b.ep = self.side, self.castling, self.ep
        b.halfmove, b.fullmove = self.halfmove, self.fullmove
        return b

    @staticmethod
    def white(piece):
        return piece.isupper()

    def own(self, piece, side):
        return piece != "." and (piece.isupper() == (side == "w"))

    def attacked(self, s, by):
        """True when side `by` attacks square s."""
        b = self.board
        pawn, knight, king = ("P", "N", "K") if by == "w" else ("p", "n", "k")
        rook_like = ("R", "Q") if by == "w" else ("r", "q")
        bishop_like = ("B", "Q") if by == "w" else ("b", "q")
        dr = -1 if by == "w" else 1  # pawns that attack s stand one rank behind it
        for df in (-1, 1):
            t = _step(s, df, dr)
            if t is not None and b[t] == pawn:
                return True
        for df, drr in KNIGHT_STEPS:
            t = _step(s, df, drr)
            if t is not None and b[t] == knight:
                return True
        for df, drr in KING_STEPS:
            t = _step(s, df, drr)
            if t is not None and b[t] == king:
                return True
        for dirs, pieces in ((ROOK_DIRS, rook_like), (BISHOP_DIRS, bishop_like)):
            for df, drr in dirs:
                t = _step(s, df, drr)
                while t is not None:
                    if b[t] != ".":
                        if b[t] in pieces:
                            return True
                        break
                    t = _step(t, df, drr)
        return False

    def king_square(self, side):
        k = "K" if side == "w" else "k"
        return self.board.index(k)

    def in_check(self):
        return self.attacked(self.king_square(self.side), "b" if self.side == "w" else "w")

    def pseudo_moves(self):
        b, us = self.board, self.side
        them = "b" if us == "w" else "w"
        moves = []
        for s in range(64):
            p = b[s]
            if not self.own(p, us):
                continue
            kind = p.upper()
            if kind == "P":
                fwd = 1 if us == "w" else -1
                start_rank, last_rank = (1, 7) if us == "w" else (6, 0)
                t = _step(s, 0, fwd)
                if t is not None and b[t] == ".":
                    self._pawn_to(moves, s, t, last_rank)
                    t2 = _step(s, 0, 2 * fwd)
                    if (s >> 3) == start_rank and b[t2] == ".":
                        moves.append(square_name(s) + square_name(t2))
                for df in (-1, 1):
                    t = _step(s, df, fwd)
                    if t is None:
                        continue
                    if self.own(b[t], them) or t == self.ep:
                        self._pawn_to(moves, s, t, last_rank)
            elif kind in ("N", "K"):
                for df, dr in KNIGHT_STEPS if kind == "N" else KING_STEPS:
                    t = _step(s, df, dr)
                    if t is not None and not self.own(b[t], us):
                        moves.append(square_name(s) + square_name(t))
            else:
                dirs = {"R": ROOK_DIRS, "B": BISHOP_DIRS, "Q": ROOK_DIRS + BISHOP_DIRS}[kind]
                for df, dr in dirs:
                    t = _step(s, df, dr)
                    while t is not None:
                        if self.own(b[t], us):
                            break
                        moves.append(square_name(s) + square_name(t))
                        if b[t] != ".":
                            break
                        t = _step(t, df, dr)
        # Castling: rights, empty squares between, king not in check, not crossing an attack.
        home = 0 if us == "w" else 56
        king = "K" if us == "w" else "k"
        if b[home + 4] == king and not self.attacked(home + 4, them):
            rook = "R" if us == "w" else "r"
            short, long_ = ("K", "Q") if us == "w" else ("k", "q")
            if short in self.castling and b[home + 7] == rook and b[home + 5] == b[home + 6] == "." \
                    and not self.attacked(home + 5, them) and not self.attacked(home + 6, them):
                moves.append(square_name(home + 4) + square_name(home + 6))
            if long_ in self.castling and b[home] == rook and b[home + 1] == b[home + 2] == b[home + 3] == "." \
                    and not self.attacked(home + 3, them) and not self.attacked(home + 2, them):
                moves.append(square_name(home + 4) + square_name(home + 2))
        return moves

    @staticmethod
    def _pawn_to(moves, s, t, last_rank):
        text = square_name(s) + square_name(t)
        if (t >> 3) == last_rank:
            moves.extend(text + c for c in "nbrq")
        else:
            moves.append(text)

    def make(self, move):
        """Returns the position after a move in coordinate notation (not checked for legality)."""
        n = self.copy()
        b = n.board
        f, t = square_of(move[0:2]), square_of(move[2:4])
        p = b[f]
        capture = b[t] != "."
        if p.upper() == "P" and t == self.ep and not capture:
            b[t + (-8 if self.side == "w" else 8)] = "."
            capture = True
        b[t], b[f] = p, "."
        if len(move) == 5:
            b[t] = move[4].upper() if self.side == "w" else move[4]
        if p.upper() == "K" and abs(t - f) == 2:
            rf, rt = (f + 3, f + 1) if t > f else (f - 4, f - 1)
            b[rt], b[rf] = b[rf], "."
        n.ep = None
        if p.upper() == "P" and abs(t - f) == 16:
            n.ep = (f + t) // 2
        # A right goes when its king or rook leaves home or the rook is captured there.
        lost = {4: "KQ", 0: "Q", 7: "K", 60: "kq", 56: "q", 63: "k"}
        for sq in (f, t):
            for c in lost.get(sq, ""):
                n.castling = n.castling.replace(c, "")
        n.halfmove = 0 if capture or p.upper() == "P" else self.halfmove + 1
        if self.side == "b":
            n.fullmove += 1
        n.side = "b" if self.side == "w" else "w"
        return n

    def legal_moves(self):
        legal = []
        us = self.side
        them = "b" if us == "w" else "w"
        for m in self.pseudo_moves():
            after = self.make(m)
            if not after.attacked(after.king_square(us), them):
                legal.append(m)
        return legal

    def fen(self):
        rows = []
        for rank in range(7, -1, -1):
            row, empty = "", 0
            for file in range(8):
                p = self.board[rank * 8 + file]
                if p == ".":
                    empty += 1
                else:
                    if empty:
                        row += str(empty)
                    row, empty = row + p, 0
            rows.append(row + (str(empty) if empty else ""))
        castling = "".join(c for c in "KQkq" if c in self.castling) or "-"
        ep = square_name(self.ep) if self.ep is not None else "-"
        return f"{'/'.join(rows)} {self.side} {castling} {ep} {self.halfmove} {self.fullmove}"


def random_game(rng, fen=START_FEN, max_plies=80):
    """A random legal game from fen: (list of moves, final Board)."""
    board = Board(fen)
    moves = []
    for _ in range(max_plies):
        legal = board.legal_moves()
        if not legal or board.halfmove >= 100:
            break
        m = rng.choice(legal)
        moves.append(m)
        board = board.make(m)
    return moves, board
