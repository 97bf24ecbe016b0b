// Helpers shared by the in-process test suites: the one way they set up a position, and the
// colour mirror of FEN records and move texts.
#pragma once

#include <cctype>
#include <sstream>
#include <string>

#include "board/setup.h"
#include "engine/game.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/timecontrol.h"

// While alive, in-process searches are quiet and deaf (the test binary's own standard input is
// not the engine's) and run on one thread; afterwards the engine is as it starts.
struct QuietSearches {
  QuietSearches() {
    SearchReports = false;
    InputPolling = false;
    DuzidozMode = false;
    CpuCount = 1;
  }
  ~QuietSearches() {
    SearchReports = true;
    InputPolling = true;
    DuzidozMode = false;
    CpuCount = 1;
  }
};

// The main Position as a new game (the engine's tables built once per binary), set up from the
// text of a "position" command ("startpos ...", "fen FEN [moves ...]") or from a bare FEN record.
inline Position* LoadPosition(const std::string& text) {
  if (MainPosition.PlyStack == nullptr) InitEngineTables();
  const bool command = text.rfind("startpos", 0) == 0 || text.rfind("fen ", 0) == 0;
  std::string line = command ? text : "fen " + text;
  line.append(2, '\0');
  NewGame(&MainPosition);
  ParsePositionCommand(&MainPosition, line.data());
  return &MainPosition;
}

// GCC 12 reports a false -Wrestrict inside std::string concatenation here (GCC bug 105329);
// Clang has no such warning.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

// The colour-flipped FEN record: ranks mirrored, colours swapped, side to move, castling rights
// and the en-passant square mirrored; the move counters are kept.
inline std::string MirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling = "-", ep = "-", rest;
  in >> placement >> side >> castling >> ep;
  std::getline(in, rest);
  std::string ranks[8];
  int r = 0;
  for (char c : placement) {
    if (c == '/') ++r;
    else if (r < 8) ranks[r] += char(std::isalpha(static_cast<unsigned char>(c)) ? (c ^ 0x20) : c);
  }
  std::string board;
  for (int i = 7; i >= 0; --i) {
    board += ranks[i];
    if (i) board += '/';
  }
  std::string rights;
  for (const char* c = "KQkq"; *c; ++c)
    if (castling.find(char(*c ^ 0x20)) != std::string::npos) rights += *c;
  if (rights.empty()) rights = "-";
  if (ep.size() == 2) ep[1] = char('1' + '8' - ep[1]);
  board.append(side == "w" ? " b " : " w ").append(rights).append(" ").append(ep).append(rest);
  return board;
}

#pragma GCC diagnostic pop

// Move texts ("e2e4 g8f6") with the ranks mirrored.
inline std::string MirrorMoves(std::string moves) {
  for (char& c : moves)
    if (c >= '1' && c <= '8') c = char('1' + '8' - c);
  return moves;
}
