// The eval mode: one static evaluation, the search's own, shown term by term with the steps
// from the packed sum to the final value.
#include "engine/evalmode.h"

#include <cstdio>
#include <string>

#include "board/setup.h"
#include "engine/game.h"
#include "board/tables.h"
#include "engine/engine.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"

namespace {

// Counts each side's men from the piece bitboards and not from the packed material code, so the
// totals hold even when the code has run past its table. Kings are left out, and Bishops is the
// sum of the two square colours.
MaterialCounts CountsOf(const Position* pos) {
  MaterialCounts c{};
  for (int side = White; side <= Black; ++side) {
    const Side s = Side(side);
    auto count = [&](int kind) { return PopCount(pos->PieceBoards[PieceOf(s, kind)]); };
    c.Pawns[s] = count(Pawn);
    c.Knights[s] = count(Knight);
    c.LightBishops[s] = count(LightBishop);
    c.DarkBishops[s] = count(DarkBishop);
    c.Rooks[s] = count(Rook);
    c.Queens[s] = count(Queen);
    c.Bishops[s] = c.LightBishops[s] + c.DarkBishops[s];
  }
  return c;
}

// Adds up the table entries of one side's men and returns the sum from that side's own view. The
// entries are signed for White, so Black's sum is negated: -300 comes back as 300. Negating a
// packed value negates both of its halves.
int32_t PieceSquareSum(const Position* pos, Side s) {
  int32_t sum = 0;
  for (Square sq = 0; sq < 64; ++sq) {
    const int piece = pos->Board[sq];
    // IsBlackPiece is false for Empty, so without the first test every empty square would count as
    // a White man.
    if (piece != Empty && IsBlackPiece(piece) == (s == Black)) sum += PieceSquare[piece][sq];
  }
  return s == White ? sum : -sum;
}

struct TermRow {
  const char* Name;
  EvalTerm Term;
};

// A row with a null Name ends the group, which leaves room for at most seven terms. The printing
// loop has no other stop.
struct TermGroup {
  const char* Title;
  TermRow Rows[8];
};

// The order here is the order of the printed table. The king group is recognised by its first row,
// TermPawnContact, so that row has to stay first there and must not open another group.
const TermGroup Groups[] = {
    {"mobility and pieces", {{"blocked pawns", TermBlockedPawns}, {"mobility", TermMobility},
                             {"own king cover", TermOwnKingCover}, {"queen on the 7th", TermQueenSeventh},
                             {nullptr, TermCount}}},
    {"rooks", {{"rook file", TermRookFile}, {"rook on the king's file", TermRookKingFile},
               {"rook outpost", TermRookOutpost}, {"rook on the 7th/8th", TermRookRank}, {nullptr, TermCount}}},
    {"bishops and knights", {{"bishop and pawn colours", TermBishopColour}, {"bishop outpost", TermBishopOutpost},
                             {"trapped bishop", TermTrappedBishop}, {"knight outpost", TermKnightOutpost},
                             {nullptr, TermCount}}},
    {"threats", {{"undefended pawn hit", TermUndefendedPawn}, {"undefended man hit", TermUndefendedMan},
                 {"queen hit", TermAttacksQueen}, {"queen or rook hit", TermAttacksQueenOrRook},
                 {"hit by a pawn", TermAttackedByPawn}, {"two or more threats", TermThreatBonus},
                 {nullptr, TermCount}}},
    {"x-rays", {{"x-ray to the king", TermXray}, {nullptr, TermCount}}},
    {"king safety", {{"loose pawn at the king", TermPawnContact}, {"rook shut in", TermRookShutIn},
                     {"king danger", TermKingDanger}, {"heavy piece by an edge king", TermEdgeFile},
                     {nullptr, TermCount}}},
    {"passed pawns", {{"rook ending", TermPassedRookEnding}, {"free square ahead", TermPassedFreeSquare},
                      {"no own blocker", TermPassedNoOwnBlocker}, {"no enemy blocker", TermPassedNoEnemyBlocker},
                      {"safe path", TermPassedSafePath}, {"queen ending", TermPassedQueenEnding},
                      {nullptr, TermCount}}},
};

// A packed value from the side's own view.
int32_t OwnView(int32_t whiteView, Side s) { return s == White ? whiteView : -whiteView; }

// Takes both sides from their own view and subtracts while still packed; the halves are split only
// for printing. Pack(10, -5) is 655355: its low 16 bits read as -5, and (655355 + 5) / 65536 gives
// back 10.
void PrintRow(const char* name, int32_t white, int32_t black) {
  const int32_t total = white - black;
  std::printf("  %-30s %6d %6d   %6d %6d   %6d %6d\n", name, Middlegame(white), Endgame(white), Middlegame(black),
              Endgame(black), Middlegame(total), Endgame(total));
}

void PrintValue(const char* name, int value) { std::printf("  %-56s %6d\n", name, value); }

// For values that exist only as a White-minus-Black total. Empty strings fill the four side
// columns at their usual widths, so the totals stay in line with PrintRow.
void PrintTotalRow(const char* name, int32_t total) {
  std::printf("  %-30s %6s %6s   %6s %6s   %6d %6d\n", name, "", "", "", "", Middlegame(total), Endgame(total));
}

}  // namespace

// Runs the real evaluation for the final value, then rebuilds the intermediate steps beside it for
// display. The rebuilt steps never feed back into Final; whatever they do not account for appears
// as the corrections line when printed.
void ExplainEvaluation(Position* pos, EvalExplanation* out) {
  *out = EvalExplanation{};
  PlyState* ply = pos->Current;
  // The value first, exactly as every node of the search takes it (no move: no lazy exit).
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  // StaticEval is from the side to move's view, so it is turned round for White's view when Black
  // is to move. It is read here, before the breakdown runs the evaluation's walks again.
  out->FinalToMove = ply->StaticEval;
  out->Final = pos->WhiteToMove ? ply->StaticEval : -ply->StaticEval;

  PawnEntry pawns;
  if (!ProbePawnHash(pos, &pawns)) EvaluatePawns(pos, &pawns);
  out->PawnStructure = pawns.PawnScore;
  // Only the middlegame half of the shelter is kept. It is a penalty, and the table prints it with
  // its sign reversed.
  out->Shelter[White] = Middlegame(pawns.WhiteShelter);
  out->Shelter[Black] = Middlegame(pawns.BlackShelter);
  out->PieceSquare[White] = PieceSquareSum(pos, White);
  out->PieceSquare[Black] = PieceSquareSum(pos, Black);

  const MaterialCounts counts = CountsOf(pos);
  const uint32_t code = ply->MaterialCode;
  out->Phase = PhaseOf(code);
  out->InMaterialTable = !MaterialOutsideTable(pos, code);
  if (out->InMaterialTable) {
    // The overflow bits are no part of the table's index and are masked off before the lookup.
    const MaterialEntry* entry = MaterialLookup(code & ~MaterialOverflow);
    out->Material = entry->Value;
    out->Multiplier = entry->Multiplier;
    // The balance and the draw scale are worked out again only to be shown; the value that enters
    // the sum is entry->Value. A balance of exactly 0 takes the Black branch below.
    out->MaterialBalance = InterpolateStages(MaterialBalance(&counts), MaterialPhase(&counts));
    out->DrawScale = out->MaterialBalance > 0 ? ScaleWhiteStronger(&counts) : ScaleBlackStronger(&counts);
  } else {
    uint8_t flags;
    out->Material = out->MaterialBalance = MaterialFallback(pos, &flags);
    // Neutral values: 128/128 and 10/10 leave the plain sum unscaled.
    out->Multiplier = 128;
    out->DrawScale = 10;
    // At phase 34, for example, the endgame half would get the weight 32 - 34 = -2.
    if (out->Phase > 32) out->Phase = 32;  // extra promoted pieces would push the blend past its ends
  }

  out->PawnEnding = PhaseOf(code) == 0;
  if (out->PawnEnding) {
    // Only the endgame halves of the piece-square sum and the pawn structure count.
    out->Packed = ply->PstScore + pawns.PawnScore;
    out->Blend = Endgame(out->Packed);
  } else {
    // The breakdown re-runs the full evaluation's walks; the records it leaves are the same.
    EvaluateBreakdown(pos, &out->Breakdown);
    out->Packed = out->Breakdown.Total;
    out->Blend = Blend(out->Packed, out->Phase);
  }
  // Integer division drops the fraction towards zero: (40 + 101) * 96 / 128 is 105, and the same
  // position with colours swapped gives -105.
  out->Scaled = (out->Blend + out->Material) * out->Multiplier / 128;
}

void PrintEvalExplanation(const Position* pos, const EvalExplanation* e) {
  std::printf("  %-30s %13s   %13s   %13s\n", "", "White", "Black", "White - Black");
  std::printf("  %-30s %6s %6s   %6s %6s   %6s %6s\n", "term", "mg", "eg", "mg", "eg", "mg", "eg");
  PrintRow("piece-square", e->PieceSquare[White], e->PieceSquare[Black]);
  PrintTotalRow("pawn structure", e->PawnStructure);
  if (!e->PawnEnding) {
    const EvalBreakdown& b = e->Breakdown;
    for (const TermGroup& group : Groups) {
      std::printf("  %s\n", group.Title);
      for (const TermRow* row = group.Rows; row->Name; ++row) {
        std::string name = std::string("  ") + row->Name;
        // The breakdown holds both sides from White's view, while PrintRow expects own views. A
        // Black term stored as -12 is shown as 12 and subtracted again, so the total is -12.
        PrintRow(name.c_str(), OwnView(b.Terms[White][row->Term], White), OwnView(b.Terms[Black][row->Term], Black));
      }
      if (group.Rows[0].Term == TermPawnContact) {
        // Parts of the king danger above, not terms of their own.
        std::printf("    %-28s %6d %6s   %6d %6s   (in king danger)\n", "shelter and storm", -e->Shelter[White], "",
                    -e->Shelter[Black], "");
        // Each cell holds two numbers, so it is built as text first and printed across the 13
        // characters of an mg and eg pair. Two ints of 11 characters, the slash and the terminator
        // just fit in 24 bytes.
        char attackers[2][24];
        for (int s = White; s <= Black; ++s)
          std::snprintf(attackers[s], sizeof attackers[s], "%d/%d", b.KingAttackers[s], b.KingAttackWeight[s]);
        std::printf("    %-28s %13s   %13s   (in king danger)\n", "king attackers/weight", attackers[White],
                    attackers[Black]);
      }
    }
  }
  PrintTotalRow("sum", e->Packed);
  std::printf("\n");
  char line[96];
  if (e->PawnEnding) {
    std::snprintf(line, sizeof line, "no pieces: the pawn ending's endgame halves");
  } else {
    // With halves 40 and -8 at phase 24 the line reads (40 * 24 + -8 * 8) / 32, which is 28.
    std::snprintf(line, sizeof line, "phase %d/32: (%d * %d + %d * %d) / 32", e->Phase, Middlegame(e->Packed), e->Phase,
                  Endgame(e->Packed), 32 - e->Phase);
  }
  PrintValue(line, e->Blend);
  if (e->InMaterialTable)
    std::snprintf(line, sizeof line, "material and imbalance: %d at draw scale %d/10", e->MaterialBalance,
                  e->DrawScale);
  else
    std::snprintf(line, sizeof line, "material (counts beyond the table: plain sum)");
  PrintValue(line, e->Material);
  std::snprintf(line, sizeof line, "multiplier %d/128: (%d + %d) * %d / 128", e->Multiplier, e->Blend, e->Material,
                e->Multiplier);
  PrintValue(line, e->Scaled);
  // Taken as a difference, so the scaled value plus this line always equals the final one. A term
  // added to the evaluation but not to the steps above would show up here.
  PrintValue(e->PawnEnding ? "pawn-ending terms (runners, king and pawn rules)"
                           : "corrections (pawn files, fifty moves, draw rules)",
             e->Final - e->Scaled);
  PrintValue("final, White's view", e->Final);
  std::printf("  %-56s %6d cp\n", pos->WhiteToMove ? "final, White to move" : "final, Black to move", e->FinalToMove);
}

int EvalMain(int argc, char** argv) {
  // The FEN may come as one argument or as its six words, as for perft.
  std::string command = "fen";
  if (argc > 2) {
    for (int i = 2; i < argc; ++i) command += std::string(" ") + argv[i];
  } else {
    command = std::string("fen ") + InitialFen;
  }
  // Both branches start with "fen ", so dropping four characters leaves the FEN itself. The copy
  // is made before the zero bytes are appended, and the parser works on command alone.
  const std::string shown = command.substr(4);
  command.append(2, '\0');  // the parsers expect a line ending in two zero bytes

  // The order matters: the tables and the ply stack must exist before NewGame clears and fills
  // them, and the FEN then replaces the start position NewGame has set up.
  InitEngineTables();
  Position* pos = &MainPosition;
  NewGame(pos);
  ParsePositionCommand(pos, command.data());  // malformed input ends here, as for "position"
  EvalExplanation e;
  ExplainEvaluation(pos, &e);
  std::printf("%s\n\n", shown.c_str());
  PrintEvalExplanation(pos, &e);
  std::fflush(stdout);
  return 0;
}
