// Helpers shared by the in-process test suites.
#pragma once

#include <cctype>
#include <sstream>
#include <string>

// GCC 12 reports a false -Wrestrict inside std::string concatenation here (GCC bug 105329).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"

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
