// A conversation with the built engine binary: commands are sent one at a time and the answer
// is read up to an expected line, so that a new "go" is only sent once the last search is over
// (a command that arrives during a search is read by the search and dropped). Every read has a
// deadline: a hang fails the test instead of blocking it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#ifndef QUENTAR_BINARY
#error "QUENTAR_BINARY must name the engine binary"
#endif

class EngineSession {
 public:
  EngineSession() {
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return;
    Child = fork();
    if (Child == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      execl(QUENTAR_BINARY, QUENTAR_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    InFd = in[1];
    OutFd = out[0];
    ErrFd = err[0];
    fcntl(ErrFd, F_SETFL, O_NONBLOCK);
  }
  ~EngineSession() {
    if (Child > 0 && !Ended) {
      kill(Child, SIGKILL);
      waitpid(Child, nullptr, 0);
    }
    for (int fd : {InFd, OutFd, ErrFd})
      if (fd >= 0) close(fd);
  }

  void Send(const std::string& text) {
    const std::string line = text + "\n";
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = write(InFd, line.data() + done, line.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  // Lines read until one starting with prefix (included); TimedOut is set when none comes.
  std::vector<std::string> ReadUntil(const std::string& prefix, int timeoutMs = 120000) {
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      size_t nl;
      while ((nl = Buffer.find('\n')) != std::string::npos) {
        lines.push_back(Buffer.substr(0, nl));
        Buffer.erase(0, nl + 1);
        if (lines.back().compare(0, prefix.size(), prefix) == 0) return lines;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) {
        TimedOut = true;
        return lines;
      }
      pollfd fd{OutFd, POLLIN, 0};
      if (poll(&fd, 1, int(left > 1000 ? 1000 : left)) <= 0) continue;
      char chunk[65536];
      const ssize_t n = read(OutFd, chunk, sizeof chunk);
      if (n <= 0) {
        TimedOut = true;  // the engine went away
        return lines;
      }
      Buffer.append(chunk, size_t(n));
      DrainErr();
    }
  }

  // "quit", then the exit status (-1 when the engine had to be killed or died by a signal).
  int Quit(int timeoutMs = 30000) {
    Send("quit");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(Child, &status, WNOHANG) == 0) {
      DrainErr();
      if (std::chrono::steady_clock::now() >= deadline) {
        TimedOut = true;
        return -1;
      }
      usleep(1000);
    }
    Ended = true;
    DrainErr();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Err;  // standard error so far (sanitizer reports)
  bool TimedOut = false;

 private:
  void DrainErr() {
    char chunk[65536];
    ssize_t n;
    while ((n = read(ErrFd, chunk, sizeof chunk)) > 0) Err.append(chunk, size_t(n));
  }

  pid_t Child = -1;
  bool Ended = false;
  int InFd = -1, OutFd = -1, ErrFd = -1;
  std::string Buffer;
};
