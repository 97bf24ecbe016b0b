#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/transcript.h"

namespace {

const std::string UciReply =
    "id name QUENTAR verzione MULTICORE\n"
    "id author the QUENTAR authors\n"
    "id protocol UCI\n"
    "id about version " QUENTAR_VERSION ", bitboard alpha-beta engine, up to 64 search threads\n"
    "option name Hash type spin default 128 min 4 max 16384\n"
    "option name PawnsZobrist type spin min 1 max 1024 default 2\n"
    "option name DuzidozMode type check default false\n"
    "option name DuzidozCPUsSizings type spin min 1 max 64 default 1\n"
    "option name Threads type spin default 1 min 1 max 64\n"
    "option name Ponder type check default false\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name Clear Hash type button\n"
    "uciok\n";

void ExpectTranscript(const std::string& input, const std::string& reply, int status = 0) {
  Transcript t = RunTranscript(input);
  EXPECT_FALSE(t.TimedOut);
  EXPECT_EQ(t.ExitCode, status);
  EXPECT_EQ(t.Out, EngineBanner + reply);
  EXPECT_EQ(t.Err, "");
}

TEST(UciTranscript, BannerAndQuit) { ExpectTranscript("quit\n", ""); }

TEST(UciTranscript, UciReplyLineByLine) {
  Transcript t = RunTranscript("uci\nquit\n");
  std::vector<std::string> lines = t.Lines();
  std::vector<std::string> expected = {"QUENTAR verzione MULTICORE", "Zavadozivo multicore mode compiled"};
  std::istringstream reply(UciReply);
  for (std::string line; std::getline(reply, line);) expected.push_back(line);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(t.ExitCode, 0);
}

TEST(UciTranscript, IsReady) { ExpectTranscript("isready\nisready\nquit\n", "readyok\nreadyok\n"); }

TEST(UciTranscript, UnmatchedLinesPrintNothing) {
  // Whole-line words with other words after them, other cases, and plain noise.
  ExpectTranscript(
      "hello\nUCI\nuci x\nIsReady\nisready now\nquitter\nQUIT\nstop\nstopp\nponderhit\n"
      "ucinewgamex\nsetopt\n\n\n   \n\t\nisready\n",
      "readyok\n");
}

TEST(UciTranscript, BlanksAroundAndBetweenWordsMeanNothing) {
  // Spaces and tabs before, after and between words, for every command that answers.
  ExpectTranscript(" isready\nisready \n\tisready\t\n \t uci \t\n quit \nisready\n",
                   "readyok\nreadyok\nreadyok\n" + UciReply);
  // A byte-order mark at the start of the input is no part of the first command.
  ExpectTranscript("\xEF\xBB\xBFisready\n\xEF\xBB\xBFisready\nisready\n", "readyok\nreadyok\n");
  // A line with a zero byte in it is dropped whole.
  ExpectTranscript(std::string("isr\0eady\nisready\n", 16), "readyok\n");
}

TEST(UciTranscript, SetOptionLinesPrintNothing) {
  ExpectTranscript(
      "setoption name Hash value 64\n"
      "setoption name Hash value 3\n"
      "setoption name Hash value 20000\n"
      "setoption name DuzidozMode value TRUE\n"
      "setoption name DuzidozMode value true\n"
      "setoption name DuzidozCPUsSizings value 9\n"
      "setoption name PawnsZobrist value 4\n"
      "setoption name PawnsZobrist value 0\n"
      "setoption name Nonsense value 1\n"
      "setoption name Hash\n"
      "setoption value 16 name Hash\n"
      "setoption name value 5\n"
      "setoption\n"
      "isready\n",
      "readyok\n");
}

TEST(UciTranscript, QuitEndsAtOnce) { ExpectTranscript("isready\nquit\nisready\nuci\n", "readyok\n"); }

TEST(UciTranscript, EndOfInputIsQuit) {
  ExpectTranscript("", "");
  ExpectTranscript("isready\n", "readyok\n");
  // An unterminated last line is still a line, served once.
  ExpectTranscript("isready", "readyok\n");
  ExpectTranscript("isready\nhalf a li", "readyok\n");

  // Input held open for a while, then closed: the engine waits, then leaves with status 0.
  TranscriptOptions open;
  open.CloseAfterMs = 300;
  Transcript t = RunTranscript({{"isready\n", 0}, {"isready\n", 200}}, open);
  EXPECT_FALSE(t.TimedOut);
  EXPECT_EQ(t.ExitCode, 0);
  EXPECT_EQ(t.Out, EngineBanner + std::string("readyok\nreadyok\n"));
}

TEST(UciTranscript, CarriageReturnLineFeed) {
  ExpectTranscript("uci\r\nisready\r\nquit\r\nisready\r\n", UciReply + "readyok\n");
}

TEST(UciTranscript, LineSplitAcrossWrites) {
  Transcript t = RunTranscript({{"isr", 0}, {"eady\nqu", 100}, {"it\nisready\n", 100}}, TranscriptOptions{});
  EXPECT_EQ(t.ExitCode, 0);
  EXPECT_EQ(t.Out, EngineBanner + std::string("readyok\n"));
}

TEST(UciTranscript, OverlongLinesAreConsumedWhole) {
  // The tail of an overlong line is never read as a line of its own.
  std::string noise(70000, 'x');
  std::string tailed = std::string(65534, 'a') + "isready";
  // A word and blanks: what is kept of it is the word.
  std::string headed = "isready" + std::string(70000, ' ');
  std::string exactCrLf = std::string(65533, 'b') + "\r\n";
  ExpectTranscript(noise + "\n" + tailed + "\n" + headed + "\n" + exactCrLf + "isready\n", "readyok\nreadyok\n");
  // The same with the long lines ending in CR LF and with the input ending inside one.
  ExpectTranscript(noise + "\r\nisready\r\n" + tailed, "readyok\n");
}

// In-process: the reader on a pipe standing in for standard input.
class InputReader : public ::testing::Test {
 protected:
  void SetUp() override {
    savedStdin = dup(0);
    ASSERT_EQ(pipe(fds), 0);
    dup2(fds[0], 0);
    close(fds[0]);
  }
  void TearDown() override {
    if (fds[1] >= 0) close(fds[1]);
    dup2(savedStdin, 0);
    close(savedStdin);
  }
  void Send(const std::string& s) { ASSERT_EQ(write(fds[1], s.data(), s.size()), ssize_t(s.size())); }
  void CloseInput() {
    close(fds[1]);
    fds[1] = -1;
  }
  int savedStdin = -1;
  int fds[2] = {-1, -1};
};

TEST_F(InputReader, PendingLinesAndTerminators) {
  static char line[LineBufferSize + 16];
  EXPECT_FALSE(InputPending());
  Send("posit");
  EXPECT_FALSE(InputPending());  // half a line must not make a poll block the search
  Send("ion\r\nisready\n");
  EXPECT_TRUE(InputPending());

  std::memset(line, 'z', sizeof line);
  ASSERT_EQ(ReadInputLine(line), 8);
  EXPECT_STREQ(line, "position");
  EXPECT_EQ(line[9], 0);  // parsers step one past the last word's terminator

  EXPECT_TRUE(InputPending());  // already buffered
  ASSERT_EQ(ReadInputLine(line), 7);
  EXPECT_STREQ(line, "isready");
  EXPECT_FALSE(InputPending());

  // An overlong line keeps its head, with both terminators inside the buffer.
  std::memset(line, 'z', sizeof line);
  // More than a pipe holds: written from a second thread while the reader drains it.
  std::thread writer([this] { Send(std::string(100000, 'q') + "\nnext\n"); });
  int length = ReadInputLine(line);
  writer.join();
  ASSERT_EQ(length, LineBufferSize - 2);
  EXPECT_EQ(line[LineBufferSize - 3], 'q');
  EXPECT_EQ(line[LineBufferSize - 2], 0);
  EXPECT_EQ(line[LineBufferSize - 1], 0);
  EXPECT_EQ(line[LineBufferSize], 'z');
  ASSERT_EQ(ReadInputLine(line), 4);
  EXPECT_STREQ(line, "next");

  // A descriptor inherited in non-blocking mode: the reader still waits for its line.
  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
  EXPECT_FALSE(InputPending());
  std::thread late([this] {
    usleep(50000);
    Send("late\n");
  });
  ASSERT_EQ(ReadInputLine(line), 4);
  late.join();
  EXPECT_STREQ(line, "late");

  Send("last");
  CloseInput();
  EXPECT_TRUE(InputPending());  // the end of input must reach the reader
  ASSERT_EQ(ReadInputLine(line), 4);
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(ReadInputLine(line), -1);
  EXPECT_EQ(ReadInputLine(line), -1);
}

// In-process: the effects of setoption.
void Dispatch(const char* text) {
  static char line[LineBufferSize];
  std::memset(line, 0, sizeof line);
  std::strcpy(line, text);
  DispatchCommand(&MainPosition, line);
}

TEST(SetOption, CpuCountIsClamped) {
  struct Case {
    const char* value;
    int64_t expected;
  } cases[] = {{"0", 1}, {"9", 9}, {"3", 3}, {"1", 1}, {"64", 64}, {"65", 64}, {"-7", 1},
               {"2 threads", 2}, {"many", 1}, {"", 3} /* no value at all: ignored */, {"99999999999999999999999", 64}};
  for (const Case& c : cases) {
    CpuCount = 3;
    Dispatch((std::string("setoption name DuzidozCPUsSizings value ") + c.value).c_str());
    EXPECT_EQ(CpuCount, c.expected) << "value \"" << c.value << "\"";
  }
  CpuCount = 1;
}

TEST(SetOption, ThreadsSetsTheCountAndTheModeAndTheLastOptionWins) {
  struct Step {
    const char* Line;
    int64_t Count;
    bool Mode;
  };
  const Step steps[] = {
      {"setoption name Threads value 8", 8, true},
      {"setoption name Threads value 1", 1, false},
      {"setoption name Threads value 100", 64, true},
      {"setoption name Threads value 0", 1, false},
      {"setoption name Threads value 4", 4, true},
      {"setoption name DuzidozMode value false", 4, false},      // the engine's own options still act
      {"setoption name DuzidozCPUsSizings value 2", 2, false},
      {"setoption name Threads value 3", 3, true},
      {"setoption name DuzidozCPUsSizings value 16", 16, true},
  };
  CpuCount = 1;
  DuzidozMode = false;
  for (const Step& step : steps) {
    Dispatch(step.Line);
    EXPECT_EQ(CpuCount, step.Count) << step.Line;
    EXPECT_EQ(DuzidozMode, step.Mode) << step.Line;
  }
  CpuCount = 1;
  DuzidozMode = false;
}

TEST(SetOption, DuzidozModeTakesExactWords) {
  struct Case {
    const char* line;
    bool before, after;
  } cases[] = {
      {"setoption name DuzidozMode value true", false, true},
      {"setoption name DuzidozMode value false", true, false},
      {"setoption name DuzidozMode value TRUE", false, false},
      {"setoption name DuzidozMode value False", true, true},
      {"setoption name DuzidozMode value true ", false, true},  // blanks around a line mean nothing
      {"setoption\tname  DuzidozMode \t value\ttrue", false, true},
      {"setoption name DuzidozMode value 1", false, false},
      {"setoption name duzidozmode value true", false, false},
      {"setoption name DuzidozMode true", false, false},
      {"setoption value true name DuzidozMode", false, false},
      {"setoptionXname DuzidozMode value true", false, true},  // a prefix match of 9 letters
      {"setoption name DuzidozMode value true", false, true},
  };
  for (const Case& c : cases) {
    DuzidozMode = c.before;
    Dispatch(c.line);
    EXPECT_EQ(DuzidozMode, c.after) << c.line;
  }
  DuzidozMode = false;
}

TEST(SetOption, IgnoredDuringSearch) {
  CpuCount = 1;
  DuzidozMode = false;
  Session = SessionState::Searching;
  Dispatch("setoption name DuzidozCPUsSizings value 3");
  Dispatch("setoption name DuzidozMode value true");
  Dispatch("stopp");
  Session = SessionState::Idle;
  EXPECT_EQ(CpuCount, 1);
  EXPECT_FALSE(DuzidozMode);
}

}  // namespace
