// Runs the built engine binary as a child process with given arguments and standard input,
// and captures its standard output, standard error and exit status.
//
//   Transcript t = RunTranscript("uci\nquit\n");
//   Transcript t = RunTranscript({"perft", "3"}, "");
//   TranscriptOptions open;
//   open.CloseAfterMs = -1;  // keep standard input open until the engine exits
//   Transcript t = RunTranscript({{"go infinite\n", 0}, {"stop\nquit\n", 500}}, open);
//
// A child that does not end within TimeoutMs is killed and reported with TimedOut set, so a
// hang fails a test instead of blocking it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#ifndef QUENTAR_BINARY
#error "QUENTAR_BINARY must name the engine binary"
#endif

// Bytes written to the child's standard input after a delay (counted from the previous chunk).
struct InputChunk {
  std::string Bytes;
  int DelayMs = 0;
};

struct TranscriptOptions {
  std::vector<std::string> Args;  // command-line arguments after the program name
  // The program to run instead of the engine (a launcher such as taskset or sh, which then
  // runs the engine from its arguments).
  std::string Program;
  // Standard input is closed this many ms after the last chunk is written; -1 keeps it open
  // until the child exits (or is killed at the timeout).
  int CloseAfterMs = 0;
  int TimeoutMs = 60000;
};

struct Transcript {
  std::string Out;
  std::string Err;
  int ExitCode = -1;  // exit status, or -1 when the child ended by a signal or was killed
  int Signal = 0;     // terminating signal, 0 if it exited
  bool TimedOut = false;

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// The two lines printed before anything else.
inline const char* const EngineBanner = "QUENTAR verzione MULTICORE\nZavadozivo multicore mode compiled\n";

inline Transcript RunTranscript(const std::vector<InputChunk>& input, const TranscriptOptions& options) {
  using Clock = std::chrono::steady_clock;
  // A child that exits before reading all its input must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  Transcript result;
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) {
    result.Err = "pipe failed";
    return result;
  }
  pid_t child = fork();
  if (child == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    const char* program = options.Program.empty() ? QUENTAR_BINARY : options.Program.c_str();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : options.Args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
  fcntl(inFd, F_SETFL, O_NONBLOCK);

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + std::chrono::milliseconds(options.TimeoutMs);
  size_t chunk = 0, written = 0;
  Clock::time_point chunkDue = start + std::chrono::milliseconds(input.empty() ? 0 : input[0].DelayMs);
  Clock::time_point closeDue = Clock::time_point::max();
  if (input.empty() && options.CloseAfterMs >= 0)
    closeDue = start + std::chrono::milliseconds(options.CloseAfterMs);

  auto msUntil = [](Clock::time_point t) {
    auto d = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return d < 0 ? 0 : d > 100 ? 100 : int(d);
  };

  while (outFd >= 0 || errFd >= 0) {
    Clock::time_point now = Clock::now();
    if (now >= deadline) {
      result.TimedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (inFd >= 0 && chunk == input.size() && now >= closeDue) {
      close(inFd);
      inFd = -1;
    }
    bool wantWrite = inFd >= 0 && chunk < input.size() && now >= chunkDue;
    pollfd fds[3];
    int n = 0;
    int outSlot = -1, errSlot = -1, inSlot = -1;
    if (outFd >= 0) { outSlot = n; fds[n++] = {outFd, POLLIN, 0}; }
    if (errFd >= 0) { errSlot = n; fds[n++] = {errFd, POLLIN, 0}; }
    if (wantWrite) { inSlot = n; fds[n++] = {inFd, POLLOUT, 0}; }
    int wait = msUntil(deadline);
    if (inFd >= 0 && chunk < input.size() && !wantWrite) wait = std::min(wait, msUntil(chunkDue));
    if (inFd >= 0 && chunk == input.size() && closeDue != Clock::time_point::max())
      wait = std::min(wait, msUntil(closeDue));
    if (poll(fds, n, wait) < 0 && errno != EINTR) break;

    auto drain = [&](int slot, int* fd, std::string* sink) {
      if (slot < 0 || !(fds[slot].revents & (POLLIN | POLLHUP | POLLERR))) return;
      char buffer[65536];
      ssize_t got = read(*fd, buffer, sizeof buffer);
      if (got > 0) {
        sink->append(buffer, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        close(*fd);
        *fd = -1;
      }
    };
    drain(outSlot, &outFd, &result.Out);
    drain(errSlot, &errFd, &result.Err);

    if (inSlot >= 0 && (fds[inSlot].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const std::string& bytes = input[chunk].Bytes;
      ssize_t put = bytes.size() > written ? write(inFd, bytes.data() + written, bytes.size() - written) : 0;
      if (put < 0 && errno != EAGAIN && errno != EINTR) {
        // The child stopped reading (it exited): nothing more can be delivered.
        close(inFd);
        inFd = -1;
      } else {
        if (put > 0) written += size_t(put);
        if (written == bytes.size()) {
          ++chunk;
          written = 0;
          Clock::time_point done = Clock::now();
          if (chunk < input.size()) chunkDue = done + std::chrono::milliseconds(input[chunk].DelayMs);
          else if (options.CloseAfterMs >= 0) closeDue = done + std::chrono::milliseconds(options.CloseAfterMs);
        }
      }
    }
  }
  if (inFd >= 0) close(inFd);
  if (outFd >= 0) close(outFd);
  if (errFd >= 0) close(errFd);

  int status = 0;
  // The output closed: the child is ending; still bound the wait by the deadline.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      result.TimedOut = true;
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    usleep(1000);
  }
  if (WIFEXITED(status) && !result.TimedOut) result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

inline Transcript RunTranscript(const std::string& input, const TranscriptOptions& options = {}) {
  return RunTranscript(std::vector<InputChunk>{{input, 0}}, options);
}

inline Transcript RunTranscript(const std::vector<std::string>& args, const std::string& input) {
  TranscriptOptions options;
  options.Args = args;
  return RunTranscript(input, options);
}

// The legal moves of a position, from the engine's perft divide.
inline std::set<std::string> LegalMoves(const std::string& fen) {
  Transcript t = RunTranscript({"perft", "1", fen}, "");
  std::set<std::string> moves;
  std::istringstream in(t.Out);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == 4 || colon == 5) moves.insert(line.substr(0, colon));
  }
  return moves;
}

// The move of the last line when it is a "bestmove" (without its "ponder" reply), else "".
inline std::string BestMoveOf(const std::vector<std::string>& lines) {
  if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return "";
  const std::string rest = lines.back().substr(9);
  return rest.substr(0, rest.find(' '));
}
