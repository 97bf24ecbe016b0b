// The "position" command as the interface sees it: exact standard output and exit status of
// the engine for good records and for every kind of malformed one.
#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "engine/transcript.h"

namespace {

// Runs a table of "position" commands through the engine, one run per row, and compares everything
// printed with the banner plus the row's expected text. Small helpers put the input lines and the
// expected messages together, so that a row holds little beyond what is special to it. Cases
// builds the rows and EveryMessageExactly plays them; the exit status must agree with the text, 0
// with nothing printed and 1 with a message. The limit on the length of a game is tested apart,
// because its input is generated from MaxGamePlies.
struct FenCase {
  const char* Name;
  std::string Input;
  std::string Output;  // after the banner
  int Status;
};

// Opens the messages about an impossible position, a refused move or an overlong game; a field
// that cannot be read is announced by FenErr instead.
const std::string Err = "*** ERRORE ***\n";
const std::string FenErr = "*** FEN ERR ***\n";
std::string Position(const std::string& text) { return "position " + text + "\n"; }
// Adds only the word "fen", so the caller supplies the fields and may leave some out, as "four
// fields" does with the two move counters.
std::string Fen(const std::string& fen) { return Position("fen " + fen); }
std::string Bad(const std::string& text) { return Err + "errore posizionale: " + text + "\n"; }
// Starts with a blank because it is joined directly to a placement: White to move, no castling
// rights, no en passant square.
const std::string K = " w - - 0 1";

std::vector<FenCase> Cases() {
  // Longer than the 1 KB word buffer, so the rows that use it show what is kept of an oversized
  // word.
  const std::string longWord(1500, 'x');
  // What is kept of such a word: 1024 bytes less the terminating zero. Where real text comes
  // first, its length is taken off: the placement has 19 characters, so substr(19) leaves 1004
  // x's, and 19 + 1004 = 1023.
  const std::string truncated(1023, 'x');
  // Some rows break more than one rule and pin down which is reported. In "white queens" the a7
  // queen could take the king on a1 with White to move, yet the count of 10 queens must be named.
  // "white bishops" has 11 bishops, 5 on light and 6 on dark squares, so only the total limit of
  // 10 can catch it. In the placement messages col and tra count from 0, tra from rank 1, and pez
  // is the character's ASCII code: the 9 on rank 5 gives col:0 tra:4 pez:57.
  return {
      // Accepted records print nothing.
      {"startpos", Position("startpos"), "", 0},
      {"startpos moves", Position("startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 e1g1"), "", 0},
      {"bare kings", Fen("4k3/8/8/8/8/8/8/4K3" + K), "", 0},
      {"four fields", Fen("4k3/8/8/8/8/8/8/4K3 w - - moves e1d2"), "", 0},
      {"castling and promotion", Fen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1c1 e8g8 b7b8n"), "", 0},
      {"en passant", Position("startpos moves e2e4 g8f6 e4e5 d7d5 e5d6"), "", 0},
      {"several positions", Position("startpos moves d2d4") + Fen("8/8/8/8/8/8/8/K1k5 b - - 0 1"), "", 0},
      {"two light bishops", Fen("4k3/8/8/8/8/8/8/1B1BK3" + K), "", 0},

      // Validation, in its order.
      {"no white king", Fen("4k3/8/8/8/8/8/8/8" + K), Bad("re bianco != 1"), 1},
      {"two black kings", Fen("k3k3/8/8/8/8/8/8/4K3" + K), Bad("re nero != 1"), 1},
      {"white queens", Fen("QQQQQQQQ/QQ6/8/8/8/8/8/k3K3" + K), Bad("donna bianca > 9"), 1},
      {"black queens", Fen("qqqqqqqq/qq6/8/8/8/8/8/K3k3" + K), Bad("donna nera > 9"), 1},
      {"white rooks", Fen("RRRRRRRR/RRR5/8/8/8/8/8/k3K3" + K), Bad("torre bianco > 10"), 1},
      {"black rooks", Fen("rrrrrrrr/rrr5/8/8/8/8/8/K3k3" + K), Bad("torre nero > 10"), 1},
      {"white light bishops", Fen("B1B1B1B1/1B1B1B1B/B1B5/8/8/8/8/k3K3" + K), Bad("chiaro bianco > 9"), 1},
      {"black light bishops", Fen("b1b1b1b1/1b1b1b1b/b1b5/8/8/8/8/K3k3" + K), Bad("chiaro nero > 9"), 1},
      {"white dark bishops", Fen("1B1B1B1B/B1B1B1B1/1B1B4/8/8/8/8/k3K3" + K), Bad("scuro bianco > 9"), 1},
      {"black dark bishops", Fen("1b1b1b1b/b1b1b1b1/1b1b4/8/8/8/8/K3k3" + K), Bad("scuro nero > 9"), 1},
      {"white bishops", Fen("BBBBBBBB/BBB5/8/8/8/8/8/k3K3" + K), Bad("alfiere bianco > 10"), 1},
      {"black bishops", Fen("bbbbbbbb/bbb5/8/8/8/8/8/K3k3" + K), Bad("alfiere nero > 10"), 1},
      {"white knights", Fen("NNNNNNNN/NNN5/8/8/8/8/8/k3K3" + K), Bad("cavallo bianco > 10"), 1},
      {"black knights", Fen("nnnnnnnn/nnn5/8/8/8/8/8/K3k3" + K), Bad("cavallo nero > 10"), 1},
      {"white pawns", Fen("4k3/8/8/8/8/PPP5/PPPPPP2/4K3" + K), Bad("pedone bianco > 8"), 1},
      {"black pawns", Fen("4k3/pppppp2/ppp5/8/8/8/8/4K3" + K), Bad("pedone nero > 8"), 1},
      {"white pieces", Fen("4k3/8/8/8/NNNNNNNN/8/PPPPPPPP/4K3" + K), Bad("pezzo bianco > 16"), 1},
      {"black pieces", Fen("4k3/pppppppp/8/nnnnnnnn/8/8/8/4K3" + K), Bad("pezzo nero > 16"), 1},
      {"pawn on rank 8", Fen("P3k3/8/8/8/8/8/8/4K3" + K), Bad("pedone traversa prima o ottava"), 1},
      {"pawn on rank 1", Fen("4k3/8/8/8/8/8/8/p3K3" + K), Bad("pedone traversa prima o ottava"), 1},
      {"castling KQ without rooks", Fen("4k3/8/8/8/8/8/8/4K3 w KQ - 0 1"), Bad("arrocco illegale"), 1},
      {"castling k with the king away", Fen("r2k3r/8/8/8/8/8/8/4K3 w k - 0 1"), Bad("arrocco illegale"), 1},
      {"castling Q without the a1 rook", Fen("4k3/8/8/8/8/8/8/1R2K2R w KQ - 0 1"), Bad("arrocco illegale"), 1},
      {"white captures the king", Fen("4k3/8/8/8/8/8/8/4R1K1" + K), Bad("bianco cattura re"), 1},
      {"black captures the king", Fen("4k3/8/8/8/8/8/8/4r1K1 b - - 0 1"), Bad("nero catture re"), 1},

      // FEN messages.
      {"side", Fen("4k3/8/8/8/8/8/8/4K3 x - - 0 1"), FenErr + "FEN wb x\n", 1},
      {"side missing", Position("fen 4k3/8/8/8/8/8/8/4K3"), FenErr + "FEN wb \n", 1},
      {"castling QK", Fen("4k3/8/8/8/8/8/8/4K3 w QK - 0 1"), FenErr + "FEN oo QK\n", 1},
      {"castling qkQK", Fen("r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1"), FenErr + "FEN oo qkQK\n", 1},
      {"ep beyond h8", Fen("4k3/8/8/8/8/8/8/4K3 w - j8 0 1"), FenErr + "FEN ep j8\n", 1},
      {"ep below a1", Fen("4k3/8/8/8/8/8/8/4K3 w - a0 0 1"), FenErr + "FEN ep a0\n", 1},
      // "i5" would otherwise alias a6, where this record could take en passant.
      {"ep off the board", Fen("4k3/8/8/pP6/8/8/8/4K3 w - i5 0 1"), FenErr + "FEN ep i5\n", 1},
      {"ep a6", Fen("4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1 moves b5a6"), "", 0},
      {"digit 9", Fen("4k3/8/8/9/8/8/8/4K3" + K), FenErr + "FEN 4k3/8/8/9/8/8/8/4K3 col:0 tra:4 pez:57\n", 1},
      {"unknown letter", Fen("4k3/8/8/8/2x5/8/8/4K3" + K), FenErr + "FEN 4k3/8/8/8/2x5/8/8/4K3 col:2 tra:3 pez:120\n", 1},
      {"piece past file h", Fen("4k3R/8/8/8/8/8/8/4K3" + K), FenErr + "FEN 4k3R/8/8/8/8/8/8/4K3 col: 8 tra: 7 pez: 82\n", 1},
      {"rank overflow", Fen("4k4/8/8/8/8/8/8/4K3" + K), FenErr + "FEN 4k4/8/8/8/8/8/8/4K3 col: 9 tra: 7\n", 1},
      {"ninth rank", Fen("4k3/8/8/8/8/8/8/4K/3" + K), FenErr + "FEN 4k3/8/8/8/8/8/8/4K/3 col: 0 tra: -1\n", 1},

      // The move list.
      {"move not generated", Position("startpos moves e2e5"), Err + "moves? e2e5\n", 1},
      {"promotion without piece", Fen("4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8"), Err + "moves? a7a8\n", 1},
      {"wrong side", Position("startpos moves e7e5"), Err + "moves? e7e5\n", 1},
      {"castling through check", Fen("4k3/8/8/8/8/8/5r2/4K2R w K - 0 1 moves e1g1"), Err + "moves? e1g1\n", 1},
      {"later move fails", Position("startpos moves e2e4 e7e5 e4e5"), Err + "moves? e4e5\n", 1},
      {"off the board", Position("startpos moves z9z9"), Err + "moves? z9z9\n", 1},
      {"file letter past h", Position("startpos moves i2a3"), Err + "moves? i2a3\n", 1},
      {"short word", Position("startpos moves e2"), Err + "moves? e2\n", 1},
      // Generated, but it leaves the own king attacked: the pinned knight may not move.
      {"own king left in check", Fen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1 moves e2c3"), Err + "moves? e2c3\n", 1},
      {"king takes a defended piece", Fen("4k3/8/8/8/8/8/3qr3/4K3 w - - 0 1 moves e1e2"), Err + "moves? e1e2\n", 1},

      // Words past the 1 KB buffer are malformed.
      {"long move", Position("startpos moves e2e4 " + longWord), Err + "moves? " + truncated + "\n", 1},
      {"long placement", Fen("4k3/8/8/8/8/8/8/4K3" + longWord + K),
       FenErr + "FEN 4k3/8/8/8/8/8/8/4K3" + truncated.substr(19) + " col: 8 tra: 0\n", 1},
      {"long side", Fen("4k3/8/8/8/8/8/8/4K3 w" + longWord + " - - 0 1"),
       FenErr + "FEN wb w" + truncated.substr(1) + "\n", 1},
      {"long castling", Fen("4k3/8/8/8/8/8/8/4K3 w " + longWord + " - 0 1"), FenErr + "FEN oo " + truncated + "\n", 1},
      {"long ep", Fen("4k3/8/8/8/8/8/8/4K3 w - e3" + longWord + " 0 1"),
       FenErr + "FEN ep e3" + truncated.substr(2) + "\n", 1},
  };
}

TEST(FenTranscript, EveryMessageExactly) {
  for (const FenCase& c : Cases()) {
    // Rows cannot share a run: the exit status belongs to the whole run, and one refused command
    // makes it 1.
    const Transcript t = RunTranscript(c.Input);
    EXPECT_FALSE(t.TimedOut) << c.Name;
    // Equality, not a search for the message: an accepted record must add nothing after the
    // banner, and a refused one nothing after its message.
    EXPECT_EQ(t.Out, EngineBanner + c.Output) << c.Name;
    EXPECT_EQ(t.ExitCode, c.Status) << c.Name;
  }
}

// A game line longer than the ply stack allows is refused instead of overrunning it.
TEST(FenTranscript, GameLineLimit) {
  // Four knight moves that bring back the starting position, so they can be repeated for any
  // number of plies and stay legal.
  const char* cycle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string moves;
  // Each move takes five characters, its leading blank included; the substr lengths further down
  // depend on that.
  for (int i = 0; i < MaxGamePlies; ++i) moves += std::string(" ") + cycle[i % 4];
  Transcript t = RunTranscript(Position("startpos moves" + moves));
  // Exactly MaxGamePlies moves still fit; the next run adds a single move and must be refused.
  EXPECT_EQ(t.Out, EngineBanner);
  EXPECT_EQ(t.ExitCode, 0);

  t = RunTranscript(Position("startpos moves" + moves + " g1f3"));
  EXPECT_EQ(t.Out, EngineBanner + Err + "partita troppo lunga\n");
  EXPECT_EQ(t.ExitCode, 1);

  // Continuing the current line with "position moves ..." counts the whole line.
  t = RunTranscript(Position("startpos moves" + moves.substr(0, 5 * 3000)) + Position("moves" + moves.substr(0, 5 * 20)));
  // 15000 characters are 3000 moves, or 750 full rounds, so the board is back at the start and the
  // next 20 moves are legal. Only the sum, 3020 plies, goes over the limit; a count that began
  // again at the second command would accept it. The test therefore needs MaxGamePlies to be below
  // 3020.
  EXPECT_EQ(t.Out, EngineBanner + Err + "partita troppo lunga\n");
  EXPECT_EQ(t.ExitCode, 1);
}

}  // namespace
