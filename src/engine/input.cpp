// Buffered line reader over standard input, with a non-blocking test for the polls made
// during a search.
#include <cstring>

#include "engine/engine.h"
#include "platform/platform.h"

namespace {

constexpr int InputBufferSize = 1 << 16;
char InputBuffer[InputBufferSize];
int InputStart = 0;  // first unread byte
int InputEnd = 0;    // one past the last byte read
bool InputClosed = false;  // the end of input (or a read error) was reported
// A line that filled the whole buffer during a search is being dropped: input up to its
// newline is discarded as it arrives, so that the poll never has to wait for the rest.
bool DiscardingLine = false;
// No line has been read yet: the first may begin with a UTF-8 byte-order mark, which some
// interfaces write at the start of a stream.
bool FirstLine = true;
constexpr char ByteOrderMark[] = "\xEF\xBB\xBF";

// One read of whatever is available. With wait, blocks until something is; without, adds
// only what has already arrived. Returns false when no byte was added; the end of input and
// read errors both set InputClosed.
bool FillInput(bool wait) {
  if (InputClosed) return false;
  if (InputStart == InputEnd) InputStart = InputEnd = 0;
  if (InputEnd == InputBufferSize) {
    if (InputStart == 0) return true;  // full of one unfinished line: the reader drains it
    std::memmove(InputBuffer, InputBuffer + InputStart, InputEnd - InputStart);
    InputEnd -= InputStart;
    InputStart = 0;
  }
  const int n = ReadStandardInput(InputBuffer + InputEnd, InputBufferSize - InputEnd, wait);
  if (n < 0) InputClosed = true;
  if (n <= 0) return false;
  InputEnd += n;
  return true;
}

bool BufferedLineComplete() {
  return std::memchr(InputBuffer + InputStart, '\n', InputEnd - InputStart) != nullptr;
}

// Drops buffered input up to and including the newline of the line being discarded.
void DiscardBuffered() {
  const char* start = InputBuffer + InputStart;
  const char* newline = static_cast<const char*>(std::memchr(start, '\n', InputEnd - InputStart));
  if (!newline) {
    InputStart = InputEnd = 0;
    return;
  }
  InputStart += int(newline - start) + 1;
  DiscardingLine = false;
}

}  // namespace

int ReadInputLine(char* line) {
  constexpr int Capacity = LineBufferSize - 2;
  // The rest of a line a poll began to drop is dropped too, never taken for a line of its own.
  while (DiscardingLine) {
    if (InputStart == InputEnd && !FillInput(true)) return -1;
    DiscardBuffered();
  }
  int length = 0;
  bool any = false;        // bytes of this line seen, kept or dropped
  bool truncated = false;  // part of the line dropped
  for (;;) {
    if (InputStart == InputEnd && !FillInput(true)) {
      // End of input: an unterminated last line still counts as a line, once.
      if (!any) return -1;
      break;
    }
    any = true;
    const char* start = InputBuffer + InputStart;
    int available = InputEnd - InputStart;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    int take = newline ? int(newline - start) : available;
    int keep = take < Capacity - length ? take : Capacity - length;
    std::memcpy(line + length, start, keep);
    truncated |= keep < take;
    length += keep;
    InputStart += take;
    if (newline) {
      ++InputStart;
      break;
    }
  }
  if (!truncated && length > 0 && line[length - 1] == '\r') --length;
  if (FirstLine && length >= 3 && std::memcmp(line, ByteOrderMark, 3) == 0) {
    std::memmove(line, line + 3, size_t(length - 3));
    length -= 3;
  }
  FirstLine = false;
  line[length] = 0;
  line[length + 1] = 0;
  return length;
}

bool InputPending() {
  // Take whatever has arrived, never waiting: data, the end of input, or an error.
  for (;;) {
    if (DiscardingLine) DiscardBuffered();
    if (InputClosed || BufferedLineComplete()) return true;
    // A line longer than the buffer is no command this search could act on: it is dropped now,
    // not read to its end, which could take as long as its sender likes.
    if (InputStart == 0 && InputEnd == InputBufferSize) {
      DiscardingLine = true;
      continue;
    }
    if (!FillInput(false) && !InputClosed) return false;
  }
}
