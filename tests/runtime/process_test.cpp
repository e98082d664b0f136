/*
 * Checks how the player process keeps time: the signal handlers that count ticks against server
 * input, the interval timer, and the external timer reached by signals, a PID file and a System V
 * message queue. The code under test keeps its state in process-wide globals, so tests set these
 * directly, call the function and read them back. Fixtures build on each other, from ParameterTest
 * through the signal and directory setup to a private queue, and each TearDown undoes its own
 * layer before calling its base. Cases that end the player run as death tests in a child process.
 */
#include "runtime/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/msg.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "config/client_params.h"
#include "config/server_params.h"
#include "runtime/base_client.h"
#include "runtime/external_timer.h"
#include "support/error_capture.h"
#include "support/parameter_fixture.h"
#include "support/temp_dir.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ExitedWithCode;
using ::testing::StrEq;

// A client that reads nothing: whether it heard the server is set by hand.
class SilentClient : public BaseClient {
 public:
  void TimerCallback() override {}
  void SocketCallback() override {}
};

TEST(SilenceRule, EndsAfterTwentyCyclesOfTicksWithoutTheServer) {
  // There is no fixture here, so the test itself must put back the globals it changes.
  const int saved = CP_interrupts_per_cycle;
  CP_interrupts_per_cycle = 10;
  ServerAlive = 1;
  ALARMsigSinceIOsig = 0;
  SilentClient client;
  for (int tick = 1; tick <= 150; ++tick) sigalrm_handler(SIGALRM);
  sigio_handler(SIGIO);  // input, but none of it from the server
  EXPECT_EQ(ALARMsigSinceIOsig, 150);
  client.HeardServer = true;
  sigio_handler(SIGIO);  // the server's input starts the count again
  EXPECT_EQ(ALARMsigSinceIOsig, 0);
  EXPECT_FALSE(client.HeardServer);
  // At 10 ticks per cycle, twenty cycles make 200 ticks, and the count has to go past that: tick
  // 201 leaves ServerAlive at 1 and tick 202 clears it. Had the earlier 150 not been reset, the
  // limit would have been passed within this loop.
  for (int tick = 1; tick <= 201; ++tick) sigalrm_handler(SIGALRM);
  EXPECT_EQ(ServerAlive, 1);
  sigalrm_handler(SIGALRM);
  EXPECT_EQ(ServerAlive, 0);
  ServerAlive = 1;
  CP_interrupts_per_cycle = saved;
}

class ClockTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    // set_timer arms a real timer, and the default action of SIGALRM would kill the test process.
    previous_ = std::signal(SIGALRM, SIG_IGN);
  }
  void TearDown() override {
    // A zero itimerval disarms the timer. This comes before the old handler returns, or a late
    // tick could reach it.
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    std::signal(SIGALRM, previous_);
    ParameterTest::TearDown();
  }
  void (*previous_)(int) = nullptr;
};

TEST_F(ClockTest, TicksAreTheStepDividedByTheTicksPerCycle) {
  // The division is done in whole milliseconds: 100/3 gives 33 ms, 100/200 gives 0 and so leaves
  // the timer disarmed, and 2500/2 gives 1250 ms, which must be split because tv_usec has to stay
  // below one million.
  const struct {
    int step, ticks;
    long seconds, microseconds;
  } cases[] = {{100, 10, 0, 10000}, {100, 3, 0, 33000}, {100, 200, 0, 0}, {2500, 2, 1, 250000}};
  for (const auto &c : cases) {
    SP_simulator_step = c.step;
    CP_interrupts_per_cycle = c.ticks;
    set_timer();
    itimerval armed{};
    getitimer(ITIMER_REAL, &armed);
    EXPECT_EQ(armed.it_interval.tv_sec, c.seconds) << c.step << "/" << c.ticks;
    EXPECT_EQ(armed.it_interval.tv_usec, c.microseconds) << c.step << "/" << c.ticks;
  }
}

// Everything about the external timer, in a directory of its own.
class ExternalTimerTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    ASSERT_TRUE(directory_.made());
    ASSERT_EQ(getcwd(previous_directory_, sizeof previous_directory_), previous_directory_);
    ASSERT_EQ(chdir(directory_.path().c_str()), 0);
    usr1_ = usr2_ = 0;
    // A signal handler cannot capture, so the counters it raises are static, and SetUp zeroes them
    // for each test.
    previous_usr1_ = std::signal(SIGUSR1, [](int) { ++usr1_; });
    previous_usr2_ = std::signal(SIGUSR2, [](int) { ++usr2_; });
    TIMER_ACTIVE = 1;
    BREAKPOINT_FLAG = 0;
  }
  void TearDown() override {
    // This also removes the SIGUSR2 handler that INIT_TIMER installs.
    std::signal(SIGUSR1, previous_usr1_);
    std::signal(SIGUSR2, previous_usr2_);
    chdir(previous_directory_);
    TIMER_PID = 0;
    TIMER_ACTIVE = 1;
    BREAKPOINT_FLAG = 0;
    ParameterTest::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it; a second call replaces the first text.
  static void WritePidFile(const std::string &text) { std::ofstream("PID.soccertimer") << text; }

  inline static volatile sig_atomic_t usr1_ = 0;
  inline static volatile sig_atomic_t usr2_ = 0;
  const TempDir directory_{"quorvex-timer"};
  char previous_directory_[4096] = {};
  void (*previous_usr1_)(int) = nullptr;
  void (*previous_usr2_)(int) = nullptr;
};

TEST_F(ExternalTimerTest, WithTheTimerOffNothingIsReadSentOrSignalled) {
  CP_external_timer = 0;
  // With our own process id as the target, a signal sent by mistake would show up in the counters
  // below.
  TIMER_PID = getpid();
  INIT_TIMER();  // no file here, and no complaint
  STOP_TIMER();
  TIMER_ACTIVE = 0;
  RUN_TIMER();
  BREAKPOINT_FLAG = 1;
  TIMER_ACTIVE = 1;
  testing::internal::CaptureStdout();
  BREAKPOINT();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(TIMER_ACTIVE, 1);
  SET_BREAKPOINT(SIGUSR2);
  EXPECT_EQ(BREAKPOINT_FLAG, 1);
  MessageStruct message;
  // A real send to queue -1 would fail with -1, so the 0 shows that none was tried.
  MsgID = -1;
  EXPECT_EQ(SendMessage(message, kPidMessageBytes), 0);
  EXPECT_EQ(usr1_, 0);
  EXPECT_EQ(usr2_, 0);
}

TEST_F(ExternalTimerTest, PausesAndResumesTheTimerOnceEach) {
  CP_external_timer = 1;
  // The test process plays the timer, so each signal meant for the timer comes back here.
  WritePidFile(std::to_string(getpid()) + "\nanything else\n");
  INIT_TIMER();
  EXPECT_EQ(TIMER_PID, getpid());
  // INIT_TIMER took SIGUSR2 over: our own pause request toggles the breakpoint flag.
  STOP_TIMER();
  // A second signal would toggle the flag back to 0, so the 1 below proves that only one was sent.
  STOP_TIMER();
  EXPECT_EQ(TIMER_ACTIVE, 0);
  EXPECT_EQ(BREAKPOINT_FLAG, 1);
  RUN_TIMER();
  RUN_TIMER();
  EXPECT_EQ(TIMER_ACTIVE, 1);
  EXPECT_EQ(usr1_, 1);

  testing::internal::CaptureStdout();
  BREAKPOINT();
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "breakpoint");
  EXPECT_EQ(TIMER_ACTIVE, 0);
  EXPECT_EQ(BREAKPOINT_FLAG, 0);  // the pause request came back to us
}

using ExternalTimerDeathTest = ExternalTimerTest;

// The lines go to standard output; the death test reads standard error.
void with_stdout_on_stderr(void (*run)()) {
  // Runs only in the death test's child, so the parent's standard output stays as it was.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  run();
}

TEST_F(ExternalTimerDeathTest, AMissingOrUselessPidFileEndsThePlayer) {
  CP_external_timer = 1;
  EXPECT_EXIT(with_stdout_on_stderr(INIT_TIMER), ExitedWithCode(1),
              StrEq("player: Nie mozna otworzyc pliku PID timera!\n"));
  // Without a positive process id a signal would reach a whole process group.
  for (const char *text : {"", "soccertimer", "0", "-1"}) {
    WritePidFile(text);
    EXPECT_EXIT(with_stdout_on_stderr(INIT_TIMER), ExitedWithCode(1),
                StrEq("player: Zly PID timera w pliku PID.soccertimer!\n"))
        << text;
  }
}

// A queue of our own under a key nobody else uses.
class QueueTest : public ExternalTimerTest {
 protected:
  void SetUp() override {
    ExternalTimerTest::SetUp();
    for (int attempt = 0; attempt < 100 && queue_ < 0; ++attempt) {
      // IPC_EXCL refuses a key already in use, and the next attempt moves one further: process id
      // 25000 tries 45000, then 45001.
      key_ = 40000 + (getpid() + attempt) % 20000;
      queue_ = msgget(key_, IPC_CREAT | IPC_EXCL | 0666);
    }
    ASSERT_GE(queue_, 0) << "no message queue could be created";
  }
  void TearDown() override {
    // A message queue outlives its process unless it is removed.
    msgctl(queue_, IPC_RMID, nullptr);
    MsgID = -1;
    ExternalTimerTest::TearDown();
  }
  key_t key_ = 0;
  int queue_ = -1;
};

TEST_F(QueueTest, AnnouncesTheProcessIdAndTickInterval) {
  CP_external_timer = 1;
  // The player finds the timer's queue by using the server port as the key.
  SP_port = key_;
  SP_simulator_step = 100;
  CP_interrupts_per_cycle = 4;
  set_timer();
  EXPECT_EQ(MsgID, queue_);

  MessageStruct got;
  // Type 0 takes the first message of any type, and IPC_NOWAIT keeps the test from hanging when
  // none was sent. The size returned leaves out mtype.
  const ssize_t bytes = msgrcv(queue_, &got, sizeof got.payload, 0, IPC_NOWAIT);
  EXPECT_EQ(bytes, kPidMessageBytes);
  EXPECT_EQ(got.mtype, kPidMessageType);
  EXPECT_EQ(got.PID[0], getpid());
  // 100 ms divided by 4 ticks.
  EXPECT_EQ(got.PID[1], 25);
  itimerval armed{};
  getitimer(ITIMER_REAL, &armed);
  EXPECT_EQ(armed.it_interval.tv_usec, 0);  // the external timer ticks, not ours
}

TEST_F(QueueTest, AFailedSendIsReportedAndLost) {
  CP_external_timer = 1;
  MsgID = -1;
  MessageStruct message;
  message.mtype = kPidMessageType;
  ErrorCapture errors;
  EXPECT_EQ(SendMessage(message, kPidMessageBytes), -1);
  EXPECT_THAT(errors.reports(), ElementsAre(" Can't send message.errno=22 (EINVAL)"));
}

using QueueDeathTest = QueueTest;

TEST_F(QueueDeathTest, WithoutTheTimersQueueThePlayerEnds) {
  CP_external_timer = 1;
  SP_port = key_;
  // Once the queue is gone, the key leads nowhere; the removal in TearDown then merely fails.
  msgctl(queue_, IPC_RMID, nullptr);
  EXPECT_EXIT(with_stdout_on_stderr(set_timer), ExitedWithCode(1),
              StrEq("player: Can't get the messge queue.\n"));
}

}  // namespace
