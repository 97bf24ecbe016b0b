// The command line's own modes: help and version under each of their names, and a refusal that
// names the argument it refused, then the usage, on standard error.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/transcript.h"

namespace {

// Standard input stays open: a UCI session started by mistake would be killed at the timeout.
Transcript RunArgs(std::vector<std::string> args) {
  TranscriptOptions o;
  o.Args = std::move(args);
  o.CloseAfterMs = -1;
  o.TimeoutMs = 20000;
  return RunTranscript("", o);
}

TEST(CommandLine, HelpNamesEveryModeUnderEachName) {
  const Transcript help = RunArgs({"--help"});
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_EQ(help.Err, "");
  EXPECT_EQ(help.Out.rfind("usage: ", 0), 0u) << help.Out;
  for (const char* mode : {"perft DEPTH [FEN]", "bench [DEPTH [THREADS]]", "eval [FEN]", "help, -h, --help",
                           "version, -v, --version", "position startpos", "go [depth N]"})
    EXPECT_NE(help.Out.find(mode), std::string::npos) << mode;
  for (const char* name : {"help", "-h"}) EXPECT_EQ(RunArgs({name}).Out, help.Out) << name;
}

// The number is the one "uci" gives, and the banner's words stay.
TEST(CommandLine, VersionUnderEachNameCarriesTheIdentityNumber) {
  const Transcript version = RunArgs({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(version.Out, m, std::regex(R"(QUENTAR (\d+\.\d+\.\d+) \(verzione MULTICORE\)\n)")))
      << version.Out;
  const Transcript uci = RunTranscript("uci\nquit\n");
  EXPECT_NE(uci.Out.find("\nid about version " + m[1].str() + ", "), std::string::npos) << uci.Out;
  for (const char* name : {"version", "-v"}) EXPECT_EQ(RunArgs({name}).Out, version.Out) << name;
}

TEST(CommandLine, RefusalNamesTheArgumentThenTheUsage) {
  const std::string usage = RunArgs({"help"}).Out;
  const struct {
    std::vector<std::string> Args;
    const char* Reason;
  } cases[] = {
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"uci"}, "unknown argument 'uci'"},
      {{"evaluate", "x"}, "unknown argument 'evaluate'"},
      {{"perft"}, "perft needs a DEPTH"},
      {{"perft", "x"}, "'x'"},
      {{"perft", ""}, "''"},
      {{"perft", "65"}, "'65'"},
      {{"perft", "-1"}, "'-1'"},
      {{"bench", "0"}, "'0'"},
      {{"bench", "5x"}, "'5x'"},
      {{"bench", "3", "0"}, "THREADS must be a whole number from 1 to"},
      {{"bench", "3", "2", "1"}, "'1' is one argument too many"},
  };
  for (const auto& c : cases) {
    const std::string shown = c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : "");
    const Transcript t = RunArgs(c.Args);
    EXPECT_FALSE(t.TimedOut) << shown;
    EXPECT_EQ(t.ExitCode, 2) << shown;
    EXPECT_EQ(t.Out, "") << shown;
    const size_t lineEnd = t.Err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << shown;
    EXPECT_NE(t.Err.substr(0, lineEnd).find(c.Reason), std::string::npos) << shown << ": " << t.Err;
    EXPECT_EQ(t.Err.substr(lineEnd + 1), usage) << shown;
  }
}

}  // namespace
