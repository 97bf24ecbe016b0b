// FEN parsing, the words of position text, the text of moves and position setup. The game
// line on top of them (a new game, the "position" command, its move list) is the front end's.
#pragma once

#include <cstddef>

#include "board/position.h"

inline constexpr char InitialFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Longest word (FEN field or move) the parsers accept, terminator included; longer is malformed.
constexpr int WordBufferSize = 1024;

// One word of a command line, copied into a bounded buffer.
struct Word {
  char Text[WordBufferSize];
  char* Start;   // where the word begins in the line
  char* Next;    // just past the word and one separator; never beyond the line's terminator
  bool TooLong;  // the word did not fit: Text holds its first WordBufferSize - 1 characters
};
// Skips blanks and reads the next word. The line is only ever read up to its first terminator.
void ReadWord(char* text, Word* word);
// The point `offset` characters into a word, stopping at the line's terminator.
char* Advance(char* start, size_t offset);
// A file letter a-h followed by a rank digit 1-8.
bool IsSquareText(const char* t);

// Sets up pos from the FEN record at the start of text; returns the text after it.
char* ParseFen(Position* pos, char* text);
void ParseFenBoard(uint8_t* board, const char* word);
// Rebuilds the position's sets, keys and sums from its board and checks that it is legal.
void SetupPosition(Position* pos);

// Coordinate text of a move ("e2e4", "e7e8q", "NULL" for 0) in a static buffer that the next
// call overwrites.
const char* MoveToText(Move move);

// The evaluation's hook: fills the records of a freshly set-up position (static value, attack,
// checker and x-ray records), which the setup checks read.
void EvaluateSetUpPosition(Position* pos);
