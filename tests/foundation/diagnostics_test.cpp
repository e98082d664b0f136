/*
 * Checks how errors are reported and how the process ends on them. Plain reports are read back
 * through an ErrorCapture. Calls that end the process run inside EXPECT_EXIT, in a child, so the
 * handlers, limits and redirected output set there never reach the test program itself.
 */
#include "foundation/diagnostics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/error_capture.h"
#include "support/fatal_output.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;
using ::testing::StrEq;

// Without arguments the text is not treated as a format, so the percent sign survives.
TEST(MyError, PassesPlainTextThroughUnformatted) {
  ErrorCapture capture;
  my_error("100% sure");
  my_error("value %d and %.1f", 7, 2.5f);
  EXPECT_EQ(capture.reports(), (std::vector<std::string>{"100% sure", "value 7 and 2.5"}));
}

TEST(MyError, CutsFormattedReportsTo99Characters) {
  ErrorCapture capture;
  const std::string long_text(150, 'x');
  my_error("%s", long_text.c_str());
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0], long_text.substr(0, 99));
}

TEST(MyError, DefaultSinkDiscardsAndNullSinkRestoresIt) {
  ErrorCapture capture;
  // set_error_sink returns the sink it replaces, here the capture's own, which is put back so that
  // "kept" is recorded.
  const ErrorSink recording = set_error_sink(nullptr);
  my_error("lost");
  set_error_sink(recording);
  my_error("kept");
  EXPECT_EQ(capture.reports(), std::vector<std::string>{"kept"});
}

TEST(FatalErrorDeathTest, WritesTwoLinesAndExitsWithStatusOne) {
  EXPECT_EXIT(fatal_error("no server"), ExitedWithCode(1), StrEq(FatalOutput("no server")));
  EXPECT_EXIT(fatal_error("In file %s:%d  Illegal line", "a.conf", 3), ExitedWithCode(1),
              StrEq(FatalOutput("In file a.conf:3  Illegal line")));
}

TEST(FatalErrorDeathTest, CutsFormattedMessageTo99Characters) {
  const std::string long_text(150, 'y');
  EXPECT_EXIT(fatal_error("%s", long_text.c_str()), ExitedWithCode(1),
              StrEq(FatalOutput(long_text.substr(0, 99))));
}

// Output to a file is buffered, so the half-written line sits in memory when fatal_error ends the
// process. An empty file proves it was not flushed. The redirection happens in the child only.
TEST(FatalErrorDeathTest, DoesNotFlushBufferedOutput) {
  const TempDir dir("quorvex-diagnostics");
  ASSERT_TRUE(dir.made());
  const std::string path = dir / "fatal_stdout.txt";
  EXPECT_EXIT(
      {
        if (!std::freopen(path.c_str(), "w", stdout)) std::abort();
        std::printf("half-written line");
        fatal_error("stop");
      },
      ExitedWithCode(1), StrEq(FatalOutput("stop")));
  std::ifstream written(path);
  std::stringstream contents;
  contents << written.rdbuf();
  EXPECT_EQ(contents.str(), "");
}

// Status 7 cannot be mistaken for the default 1, and the empty output shows that the usual two
// lines are not written.
[[noreturn]] void end_with_seven(const char *) { _exit(7); }

TEST(FatalErrorDeathTest, AnInstalledHandlerTakesOverUntilItIsRemoved) {
  EXPECT_EXIT(
      {
        set_fatal_handler(end_with_seven);
        fatal_error("In file %s:%d  Illegal line", "a.conf", 3);
      },
      ExitedWithCode(7), StrEq(""));
  EXPECT_EXIT(
      {
        set_fatal_handler(end_with_seven);
        set_fatal_handler(nullptr);
        fatal_error("no server");
      },
      ExitedWithCode(1), StrEq(FatalOutput("no server")));
}

void dump_core_without_a_core_file() {
  // Zero for both soft and hard limit: the abort leaves no core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  dump_core("why");
}

TEST(DumpCoreDeathTest, EndsTheProcessAbnormally) {
  EXPECT_EXIT(dump_core_without_a_core_file(), KilledBySignal(SIGABRT), "dumping core");
}

TEST(DumpCore, ReportsWhenTheProcessSurvives) {
  ErrorCapture capture;
  // With SIGABRT ignored, dump_core outlives the signal and must report that and return 0. The old
  // handler is restored before the checks.
  const auto previous = std::signal(SIGABRT, SIG_IGN);
  const int result = dump_core("why");
  std::signal(SIGABRT, previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(capture.reports(), std::vector<std::string>{"Core didn't dump"});
}

}  // namespace
