// The quorvex_timer program: its queue and PID file, the ticks it sends to stand-in
// players and to the real player, pauses asked for by a player, and its orderly end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.h"
#include "e2e/player_run.h"
#include "e2e/timer_run.h"
#include "runtime/draw_records.h"
#include "runtime/external_timer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "test_server/scripted_server.h"

namespace {

using e2e::Args;
using e2e::Eventually;
using e2e::FileText;
using e2e::kFormationDir;
using e2e::kPlayer;
using e2e::kRunTimeout;
using e2e::kStartTimeout;
using e2e::kTimer;
using e2e::QueueExists;
using e2e::RecordedStart;
using e2e::RequestSenseBodies;
using e2e::StartServerNamingItsPort;
using e2e::TestKey;
using e2e::TextsOn;
using test_server::Port;
using test_server::Scenario;
using test_server::ScriptedServer;
using test_server::Step;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char *kPidFile = "PID.soccertimer";
constexpr const char *kDirName = "quorvex-timer";

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool started_timer(ChildProcess &timer, const TempDir &dir, const TestKey &key) {
  return timer.Start(kTimer, {"-p", key.text()}, dir.path()) &&
         Eventually([&] { return !FileText(dir.path() / kPidFile).empty(); }, kStartTimeout);
}

bool timer_says(const ChildProcess &timer, const std::string &line) {
  return Eventually([&] { return timer.Stdout().find(line + "\n") != std::string::npos; },
                    kStartTimeout);
}

bool announce(int queue, int pid, int interval_ms) {
  MessageStruct message;
  message.mtype = kPidMessageType;
  message.PID[0] = pid;
  message.PID[1] = interval_ms;
  return msgsnd(queue, &message, kPidMessageBytes, IPC_NOWAIT) == 0;
}

volatile std::sig_atomic_t dummy_ticks = 0;
void count_tick(int) { dummy_ticks = dummy_ticks + 1; }

// A stand-in for a player: a child process that counts the SIGUSR1 it gets, announces
// itself on the queue, and on the test's word signals the timer, announces itself again,
// tells its count or ends. It only makes system calls, as a child of a fork must.
class DummyPlayer {
 public:
  enum Command { kTicks, kSignalTimer, kAnnounce, kEnd };

  DummyPlayer() = default;
  ~DummyPlayer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {to_child_, from_child_})
      if (fd >= 0) close(fd);
  }
  DummyPlayer(const DummyPlayer &) = delete;
  DummyPlayer &operator=(const DummyPlayer &) = delete;

  // True once the child runs and has sent its announcement.
  bool Start(int queue, int interval_ms, pid_t timer) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0) return false;
    if (pipe(from_child) != 0) {
      close(to_child[0]);
      close(to_child[1]);
      return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child[1]);
      close(from_child[0]);
      serve(to_child[0], from_child[1], queue, interval_ms, timer);
    }
    close(to_child[0]);
    close(from_child[1]);
    to_child_ = to_child[1];
    from_child_ = from_child[0];
    int announced = -1;
    return pid_ > 0 && read_int(from_child_, announced) && announced == 0;
  }

  pid_t pid() const { return pid_; }
  std::string id() const { return std::to_string(pid_); }

  int Ticks() { return ask(kTicks, 0); }
  bool SignalTimer(int signal) { return ask(kSignalTimer, signal) == 0; }
  bool Announce(int interval_ms) { return ask(kAnnounce, interval_ms) == 0; }
  // Ends the child and reaps it, so that nothing is left to signal.
  void End() {
    ask(kEnd, 0);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  static bool read_int(int fd, int &value) {
    return read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
  }
  static void write_int(int fd, int value) {
    if (write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(1);
  }

  [[noreturn]] static void serve(int commands, int replies, int queue, int interval_ms,
                                 pid_t timer) {
    struct sigaction action {};
    action.sa_handler = count_tick;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    write_int(replies, announce(queue, getpid(), interval_ms) ? 0 : errno);
    int request[2];
    while (read(commands, request, sizeof request) == static_cast<ssize_t>(sizeof request)) {
      switch (request[0]) {
        case kTicks: write_int(replies, dummy_ticks); break;
        case kSignalTimer: write_int(replies, kill(timer, request[1]) == 0 ? 0 : errno); break;
        case kAnnounce:
          write_int(replies, announce(queue, getpid(), request[1]) ? 0 : errno);
          break;
        default: _exit(0);
      }
    }
    _exit(0);
  }

  int ask(Command command, int argument) {
    const int request[2] = {command, argument};
    int reply = -1;
    if (write(to_child_, request, sizeof request) != static_cast<ssize_t>(sizeof request) ||
        !read_int(from_child_, reply))
      return -1;
    return reply;
  }

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
};

// Ticks a player got over about window_ms, with the window actually measured.
struct Rate {
  int ticks;
  double ms;
};

Rate ticks_over(DummyPlayer &player, int window_ms) {
  const auto start = Clock::now();
  const int before = player.Ticks();
  sleep_ms(window_ms);
  const int after = player.Ticks();
  return {after - before, ms_since(start)};
}

// No more ticks than the interval allows (a burst, or a schedule shared with a faster
// player, breaks this), and at least a third of them, for a loaded machine.
void expect_ticking_every(const Rate &rate, int interval_ms) {
  EXPECT_LE(rate.ticks, rate.ms / interval_ms + 2) << rate.ms << " ms";
  EXPECT_GE(rate.ticks, rate.ms / interval_ms / 3) << rate.ms << " ms";
}

TEST(Timer, ServesPlayersPausesOnlyTheOneThatAsksDropsTheGoneAndCleansUp) {
  const TestKey key;
  ASSERT_NE(key.key(), 0);
  const TempDir dir(kDirName);
  ASSERT_TRUE(dir.made());
  ChildProcess timer;
  ASSERT_TRUE(started_timer(timer, dir, key)) << timer.Stderr();
  EXPECT_EQ(FileText(dir.path() / kPidFile), std::to_string(timer.pid()) + "\n");
  const int queue = msgget(key.key(), 0);
  ASSERT_NE(queue, -1);
  msqid_ds status{};
  ASSERT_EQ(msgctl(queue, IPC_STAT, &status), 0);
  EXPECT_EQ(status.msg_perm.mode & 0777, 0666u);

  DummyPlayer fast, slow;
  ASSERT_TRUE(fast.Start(queue, 10, timer.pid()));
  ASSERT_TRUE(slow.Start(queue, 25, timer.pid()));
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: ticking player " + fast.id() + " every 10 ms"));
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: ticking player " + slow.id() + " every 25 ms"));
  // A pause asked for by a process that is not a player changes nothing.
  ASSERT_EQ(kill(timer.pid(), SIGUSR2), 0);
  expect_ticking_every(ticks_over(fast, 300), 10);
  expect_ticking_every(ticks_over(slow, 300), 25);

  ASSERT_TRUE(fast.SignalTimer(SIGUSR2));
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: player " + fast.id() + " paused"));
  const int paused_at = fast.Ticks();
  expect_ticking_every(ticks_over(slow, 200), 25);
  EXPECT_EQ(fast.Ticks(), paused_at);
  ASSERT_TRUE(fast.SignalTimer(SIGUSR1));
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: player " + fast.id() + " resumed"));
  expect_ticking_every(ticks_over(fast, 200), 10);

  // A second announcement sets a new interval.
  ASSERT_TRUE(slow.Announce(50));
  ASSERT_TRUE(
      timer_says(timer, "quorvex_timer: ticking player " + slow.id() + " every 50 ms from now"));
  expect_ticking_every(ticks_over(slow, 400), 50);

  const std::string slow_id = slow.id();
  slow.End();
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: player " + slow_id + " is gone"));
  expect_ticking_every(ticks_over(fast, 100), 10);

  timer.Signal(SIGTERM);
  EXPECT_EQ(timer.Wait(kStartTimeout), 0);
  EXPECT_FALSE(QueueExists(key.key()));
  EXPECT_FALSE(fs::exists(dir.path() / kPidFile));
  EXPECT_EQ(timer.Stderr(), "");
}

// A queue made by someone else before the timer started: its mode stays, the viewer's
// records on it stay, the announcements waiting on it are dropped unserved, and refused
// announcements are said so on standard error. Removed under the timer, it comes back.
TEST(Timer, UsesAQueueAsItFindsItAndServesOnlyWhatIsAnnouncedAfterItStarts) {
  const TestKey key;
  ASSERT_NE(key.key(), 0);
  const int queue = msgget(key.key(), IPC_CREAT | IPC_EXCL | 0600);
  ASSERT_NE(queue, -1);
  MessageStruct record;
  record.mtype = DrawingsMessageType(2, 0);
  record.DRW[0] = DrawInfo{DRAW_none, 0, 0, 0, 0, 0};
  ASSERT_EQ(msgsnd(queue, &record, sizeof(DrawInfo), IPC_NOWAIT), 0);
  DummyPlayer early;
  ASSERT_TRUE(early.Start(queue, 10, 0));

  const TempDir dir(kDirName);
  ChildProcess timer;
  ASSERT_TRUE(started_timer(timer, dir, key)) << timer.Stderr();
  DummyPlayer late, absurd;
  ASSERT_TRUE(late.Start(queue, 10, timer.pid()));
  ASSERT_TRUE(absurd.Start(queue, 10001, timer.pid()));
  MessageStruct short_one;
  short_one.mtype = kPidMessageType;
  short_one.PID[0] = late.pid();
  ASSERT_EQ(msgsnd(queue, &short_one, sizeof(int), IPC_NOWAIT), 0);
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: ticking player " + late.id() + " every 10 ms"));
  sleep_ms(100);
  EXPECT_GT(late.Ticks(), 0);
  EXPECT_EQ(early.Ticks(), 0);
  EXPECT_EQ(absurd.Ticks(), 0);

  msqid_ds status{};
  ASSERT_EQ(msgctl(queue, IPC_STAT, &status), 0);
  EXPECT_EQ(status.msg_perm.mode & 0777, 0600u);
  EXPECT_EQ(status.msg_qnum, 1u);
  EXPECT_EQ(msgrcv(queue, &record, sizeof record.payload, DrawingsMessageType(2, 0), IPC_NOWAIT),
            static_cast<ssize_t>(sizeof(DrawInfo)));

  // A queue someone removes is made afresh; the players served go on being served.
  ASSERT_EQ(msgctl(queue, IPC_RMID, nullptr), 0);
  ASSERT_TRUE(Eventually([&] { return QueueExists(key.key()); }, kStartTimeout));
  DummyPlayer after;
  ASSERT_TRUE(after.Start(msgget(key.key(), 0), 10, timer.pid()));
  ASSERT_TRUE(timer_says(timer, "quorvex_timer: ticking player " + after.id() + " every 10 ms"));
  const int late_ticks = late.Ticks();
  sleep_ms(100);
  EXPECT_GT(late.Ticks(), late_ticks);
  EXPECT_GT(after.Ticks(), 0);

  timer.Signal(SIGINT);
  EXPECT_EQ(timer.Wait(kStartTimeout), 0);
  EXPECT_FALSE(QueueExists(key.key()));
  EXPECT_FALSE(fs::exists(dir.path() / kPidFile));
  EXPECT_EQ(timer.Stderr(),
            "quorvex_timer: discarded 1 announcement(s) left on the queue\n"
            "quorvex_timer: refused player " +
                absurd.id() +
                ": interval 10001 ms (1 to 10000)\n"
                "quorvex_timer: refused an announcement of 4 bytes\n"
                "quorvex_timer: the queue was removed; it is made afresh\n");
}

TEST(Timer, RefusesBadArguments) {
  for (const std::vector<std::string> &args :
       {std::vector<std::string>{"-p"}, {"-p", "0"}, {"-p", "6000", "-x"}, {"6000"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ChildProcess timer;
    ASSERT_TRUE(timer.Start(kTimer, args));
    EXPECT_EQ(timer.Wait(kStartTimeout), 2);
    EXPECT_THAT(timer.Stderr(), StartsWith("usage: quorvex_timer [-p PORT]"));
  }
}

Scenario steps_with_sense_requests(int steps) {
  Scenario scenario = RecordedStart();
  RequestSenseBodies(scenario);
  for (int cycle = 1; cycle <= steps; ++cycle) scenario.steps.push_back(Step{cycle, {}, {}, true});
  return scenario;
}

// The real player on the timer's ticks: it decides once in each step, so it asks for one
// body sense per step as on its own clock, and ends when the server falls silent.
TEST(Timer, TicksTheRealPlayerThroughAWholeRun) {
  const std::unique_ptr<ScriptedServer> server =
      StartServerNamingItsPort(steps_with_sense_requests(12));
  ASSERT_NE(server, nullptr);
  const TestKey key(server->port());
  ASSERT_NE(key.key(), 0) << "a queue keyed " << server->port() << " exists already";
  const TempDir dir(kDirName);
  for (const char *file : {"obrona.frm", "atak.frm"})
    fs::copy_file(fs::path(kFormationDir) / file, dir.path() / file);
  ChildProcess timer;
  ASSERT_TRUE(started_timer(timer, dir, key)) << timer.Stderr();

  ChildProcess player;
  ASSERT_TRUE(player.Start(kPlayer, Args(*server, {"-use_external_timer", "on"}), dir.path()));
  const auto status = player.Wait(kRunTimeout);
  server->Stop();
  ASSERT_EQ(status, 0) << player.Stdout() << player.Stderr();
  EXPECT_EQ(player.Stderr(), "");
  EXPECT_TRUE(server->finished());
  EXPECT_EQ(TextsOn(server->received(), Port::Player),
            std::vector<std::string>(12, "(sense_body)"));
  const std::string id = std::to_string(player.pid());
  EXPECT_THAT(timer.Stdout(), HasSubstr("quorvex_timer: ticking player " + id + " every 10 ms\n"));
  EXPECT_TRUE(timer_says(timer, "quorvex_timer: player " + id + " is gone"));

  timer.Signal(SIGTERM);
  EXPECT_EQ(timer.Wait(kStartTimeout), 0);
  EXPECT_FALSE(QueueExists(key.key()));
  EXPECT_EQ(timer.Stderr(), "");
}

struct LauncherEnding {
  const char *name;
  int steps;
  bool interrupt;  // else the player ends by itself once the server falls silent
};

// start.sh -e: the timer starts in the team's directory, the player finds its process id
// in its own and decides on its ticks, and the timer goes, with its queue and its PID
// file, once the players have ended.
TEST(TeamLauncher, RunsTheTeamOnTheExternalTimer) {
  const LauncherEnding endings[] = {{"Ctrl-C", 100, true}, {"the server falls silent", 5, false}};
  for (const LauncherEnding &ending : endings) {
    SCOPED_TRACE(ending.name);
    const std::unique_ptr<ScriptedServer> server =
        StartServerNamingItsPort(steps_with_sense_requests(ending.steps));
    ASSERT_NE(server, nullptr);
    const TestKey key(server->port());
    ASSERT_NE(key.key(), 0) << "a queue keyed " << server->port() << " exists already";
    const TempDir run_dir("quorvex-launcher");
    const ScopedEnv env({{"QUORVEX_PLAYER", kPlayer},
                         {"QUORVEX_FORMATIONS", kFormationDir},
                         {"QUORVEX_TIMER", kTimer},
                         {"QUORVEX_RUN_DIR", run_dir.path()}});
    const fs::path team_dir = run_dir.path() / "Orly";
    int timer_pid = 0;
    {
      ChildProcess team;
      ASSERT_TRUE(team.Start(std::string(QUORVEX_SOURCE_DIR) + "/start.sh",
                             {"-h", "127.0.0.1", "-p", key.text(), "-t", "Orly", "-n", "1", "-e"}));
      // Only ticks make the player decide, and each decision asks for a body sense.
      EXPECT_TRUE(server->WaitFor([](const auto &r) { return !TextsOn(r, Port::Player).empty(); },
                                  kRunTimeout));
      std::ifstream(team_dir / kPidFile) >> timer_pid;
      int players_timer = 0;
      std::ifstream(team_dir / "1" / kPidFile) >> players_timer;
      EXPECT_GT(timer_pid, 0);
      EXPECT_EQ(players_timer, timer_pid);
      EXPECT_TRUE(QueueExists(key.key()));
      if (ending.interrupt) team.Signal(SIGINT);
      EXPECT_EQ(team.Wait(kRunTimeout), 0) << team.Stderr();
      EXPECT_EQ(server->finished(), !ending.interrupt);
    }
    EXPECT_FALSE(fs::exists(team_dir / kPidFile));
    EXPECT_FALSE(QueueExists(key.key()));
    // A launcher that failed may have left its timer running.
    if (timer_pid > 0 && kill(timer_pid, 0) == 0) {
      ADD_FAILURE() << "the timer outlived the launcher";
      kill(timer_pid, SIGTERM);
    }
  }
}

}  // namespace
