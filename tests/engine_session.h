// A conversation with the built engine binary as a child process: the test writes commands and
// reads the answer line by line up to an expected line. Every read has a deadline, so a hang
// fails the test instead of blocking it.
//
// The session also judges how the engine ended, always: when it goes away it closes the engine's
// input (end of input is "quit"), waits for the exit, and fails the test unless the engine exited
// with status 0 and wrote nothing at all on standard error (a sanitizer report, a warning).
// A test that expects another ending says so: ExpectExit(1) before a fatal input, Kill().
//
//   EngineSession engine;
//   engine.Send("position startpos\ngo depth 5\n");
//   std::vector<std::string> lines;
//   ASSERT_TRUE(engine.WaitFor("bestmove", 120000, &lines));
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifndef QUENTAR_BINARY
#error "QUENTAR_BINARY must name the engine binary"
#endif

class EngineSession {
 public:
  using Clock = std::chrono::steady_clock;
  // ms the engine has to end once its input is closed; sanitizer builds run several times slower.
  static constexpr int EndMs = 20000;

  // A failed verdict points at the line that made the session.
  // (__builtin_FILE and __builtin_LINE, not std::source_location: Clang 14 cannot build that
  // with the libstdc++ of Debian 12.)
  explicit EngineSession(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      : madeFile_(file), madeLine_(line) {
    // An engine that exits before reading all its input must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    // Close-on-exec: other children (a perft run beside the session) must not hold these open.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    child_ = fork();
    if (child_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      execl(QUENTAR_BINARY, QUENTAR_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (child_ < 0) {
      ADD_FAILURE() << "fork failed";
      return;
    }
    // Never blocked on a full pipe: a write waits while both output streams are read.
    fcntl(in_, F_SETFL, O_NONBLOCK);
  }

  ~EngineSession() {
    if (child_ > 0) {
      if (!reaped_) {
        CloseInput();
        WaitExit(EndMs);
      }
      if (!reaped_) {
        kill(child_, SIGKILL);
        waitpid(child_, &status_, 0);
        reaped_ = hung_ = true;
      }
      Judge();
    }
    for (int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }

  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Writes text as it is (commands end with "\n"). An engine that has exited takes no more;
  // one that stops reading for EndMs fails the test.
  void Send(const std::string& text) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(EndMs);
    for (size_t done = 0; in_ >= 0 && done < text.size();) {
      const ssize_t n = write(in_, text.data() + done, text.size() - done);
      if (n > 0) {
        done += size_t(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;  // the engine closed its input: it is ending, which the verdict judges
      } else if (Clock::now() >= deadline) {
        ADD_FAILURE_AT(madeFile_, madeLine_) << "the engine stopped reading its input";
        return;
      } else {
        pollfd fd = {in_, POLLOUT, 0};
        if (poll(&fd, 1, 0) <= 0) Pump(10);
      }
    }
  }

  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  // Reads until a line starting with prefix has arrived; false on time-out or end of output.
  // The lines read, the match included, go to *lines.
  bool WaitFor(const std::string& prefix, int timeoutMs, std::vector<std::string>* lines = nullptr) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (next_ < all_.size()) {
        const std::string& line = all_[next_++];
        if (lines) lines->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
      }
      if (out_ < 0) return false;
      const long long left = MsUntil(deadline);
      if (left <= 0) return false;
      Pump(int(std::min(left, 100LL)));
    }
  }

  // Exit status once the engine has ended, collecting the rest of its output; -1 if it ended by
  // a signal or is still running after timeoutMs.
  int WaitExit(int timeoutMs) {
    if (child_ <= 0) return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
      if (waitpid(child_, &status_, WNOHANG) == child_) {
        reaped_ = true;
        break;
      }
      const long long left = MsUntil(deadline);
      if (left <= 0) return -1;
      if (out_ < 0 && err_ < 0) usleep(1000);
      else Pump(int(std::min(left, 10LL)));
    }
    // What it wrote is all in the pipes now; the bound is for a process it left holding them.
    for (const Clock::time_point drained = Clock::now() + std::chrono::seconds(1); Pump(0) && Clock::now() < drained;) {
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

  // "quit", then the exit status as WaitExit gives it.
  int Quit(int timeoutMs = EndMs) {
    Send("quit\n");
    return WaitExit(timeoutMs);
  }

  // The exit status this test expects instead of 0 (1: a fatal input).
  void ExpectExit(int status) { expected_ = status; }

  // Ends the engine at once; that is then the expected ending.
  void Kill() {
    expectKill_ = true;
    if (child_ <= 0 || reaped_) return;
    kill(child_, SIGKILL);
    WaitExit(EndMs);
  }

  pid_t Pid() const { return child_; }

  // Anonymous memory the engine holds in RAM now, in MB (/proc: Linux only).
  long ResidentAnonymousMb() const {
    std::ifstream status("/proc/" + std::to_string(child_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("RssAnon:", 0) == 0) return std::atol(line.c_str() + 8) / 1024;
    return -1;
  }

  // Every line of output so far, and standard error so far.
  const std::vector<std::string>& All() const { return all_; }
  const std::string& Err() const { return errText_; }

 private:
  static long long MsUntil(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
  }

  // Reads whatever either output stream has, waiting up to waitMs for something to arrive.
  // False when nothing happened: nothing came in time, or both streams are closed.
  bool Pump(int waitMs) {
    pollfd fds[2];
    int n = 0;
    for (int fd : {out_, err_})
      if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
    if (n == 0 || poll(fds, nfds_t(n), waitMs) <= 0) return false;
    bool progress = false;
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const bool isOut = fds[i].fd == out_;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      progress = true;
      if (got > 0) {
        (isOut ? partial_ : errText_).append(buffer, size_t(got));
        if (isOut) SplitLines();
        continue;
      }
      close(fds[i].fd);
      (isOut ? out_ : err_) = -1;
      if (isOut && !partial_.empty()) all_.push_back(partial_);
      if (isOut) partial_.clear();
    }
    return progress;
  }

  void SplitLines() {
    for (size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
      all_.push_back(partial_.substr(0, nl));
      partial_.erase(0, nl + 1);
    }
  }

  // One failure naming everything wrong with the ending, with the standard error and the last
  // lines of output that explain it.
  void Judge() const {
    std::string wrong;
    if (hung_) {
      wrong = "did not end within " + std::to_string(EndMs) + " ms of its input closing (killed)";
    } else if (expectKill_) {
      if (!WIFSIGNALED(status_) || WTERMSIG(status_) != SIGKILL) wrong = "was to be killed but ended by itself";
    } else if (WIFSIGNALED(status_)) {
      wrong = "ended by signal " + std::to_string(WTERMSIG(status_));
    } else if (WEXITSTATUS(status_) != expected_) {
      wrong = "exit status " + std::to_string(WEXITSTATUS(status_)) + ", expected " + std::to_string(expected_);
    }
    if (!errText_.empty()) wrong += std::string(wrong.empty() ? "" : "; ") + "wrote on standard error";
    if (wrong.empty()) return;
    constexpr size_t Shown = 4096;
    std::string lastLines;
    for (size_t i = all_.size() > 5 ? all_.size() - 5 : 0; i < all_.size(); ++i) lastLines += all_[i] + "\n";
    ADD_FAILURE_AT(madeFile_, madeLine_)
        << "engine " << wrong << "\n--- standard error (" << errText_.size() << " bytes) ---\n"
        << errText_.substr(0, Shown) << (errText_.size() > Shown ? "\n[...]" : "") << "\n--- last output lines ---\n"
        << lastLines;
  }

  const char* madeFile_;
  int madeLine_;
  pid_t child_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  int status_ = 0;
  bool reaped_ = false, hung_ = false, expectKill_ = false;
  int expected_ = 0;
  std::string partial_, errText_;
  std::vector<std::string> all_;
  size_t next_ = 0;
};

// While alive, children started by this process run on its first `count` processors only.
class PinnedChildren {
 public:
  explicit PinnedChildren(int count) {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < count; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &some), ++n;
    sched_setaffinity(0, sizeof some, &some);
  }
  ~PinnedChildren() { sched_setaffinity(0, sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_;
};
