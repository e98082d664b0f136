// quorvex_timer: the players' external clock. A player started with -use_external_timer
// reads this program's process id from "PID.soccertimer", announces its own process id
// and tick interval on the System V queue keyed by the server port, and from then on
// decides on the SIGUSR1 ticks sent from here. The debugging viewer reads the players'
// records from the same queue, so announcements are the only messages taken from it.
#include <sys/ipc.h>
#include <sys/msg.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "runtime/external_timer.h"
#include "timer/signal_ring.h"
#include "timer/tick_schedule.h"
#include "timer/timer_arguments.h"

namespace {

using quorvex_timer::Announcement;
using quorvex_timer::MonotonicClock;
using quorvex_timer::SignalEffect;
using quorvex_timer::TickSchedule;
using quorvex_timer::TimePoint;

constexpr const char *kPidFile = "PID.soccertimer";
// Written aside and renamed, so a reader never sees a half-written file.
constexpr const char *kPidFileDraft = "PID.soccertimer.new";
constexpr int kQueueMode = 0666;
// Announcements wait on the queue at most this long.
constexpr auto kQueuePoll = std::chrono::milliseconds(5);
constexpr std::size_t kSignalRingSize = 64;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;

quorvex_timer::SignalRing<kSignalRingSize> player_signals;
volatile std::sig_atomic_t stop_requested = 0;

void record_player_signal(int signal, siginfo_t *info, void *) {
  player_signals.Push(info->si_pid, signal);
}

void request_stop(int) { stop_requested = 1; }

void install_handlers() {
  struct sigaction player {};
  player.sa_sigaction = record_player_signal;
  sigemptyset(&player.sa_mask);
  player.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(SIGUSR1, &player, nullptr);
  sigaction(SIGUSR2, &player, nullptr);

  struct sigaction stop {};
  stop.sa_handler = request_stop;
  sigemptyset(&stop.sa_mask);
  // A closed terminal ends the timer as Ctrl-C does, so its queue does not outlive it.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &stop, nullptr);
}

int usage() {
  std::fputs(
      "usage: quorvex_timer [-p PORT]   (PORT: the soccer server's port, the key of the "
      "players' queue; default 6000)\n",
      stderr);
  return kBadArguments;
}

class KillLink : public quorvex_timer::PlayerLink {
 public:
  int Send(int pid, int signal) override { return kill(pid, signal) == 0 ? 0 : errno; }
  void Dropped(int pid, int error) override {
    if (error == ESRCH) {
      std::printf("quorvex_timer: player %d is gone\n", pid);
    } else {
      std::fprintf(stderr, "quorvex_timer: cannot signal player %d (%s), dropped\n", pid,
                   std::strerror(error));
    }
  }
};

// The players' queue keyed by the port: created when missing, else used as it is.
struct Queue {
  key_t key;
  int id = -1;
};

bool open_queue(Queue &queue) {
  queue.id = msgget(queue.key, IPC_CREAT | kQueueMode);
  if (queue.id != -1) return true;
  std::fprintf(stderr, "quorvex_timer: cannot use the queue keyed %d: %s\n",
               static_cast<int>(queue.key), std::strerror(errno));
  return false;
}

void remove_queue(const Queue &queue) {
  if (queue.id != -1) msgctl(queue.id, IPC_RMID, nullptr);
}

enum class Received { kMessage, kNone, kQueueFailed };

// Takes one announcement, never a message of another type. A queue someone removed is
// made afresh; any other failure is the end of the timer.
Received receive_announcement(Queue &queue, MessageStruct &message, ssize_t &size) {
  size =
      msgrcv(queue.id, &message, sizeof message.payload, kPidMessageType, IPC_NOWAIT | MSG_NOERROR);
  if (size >= 0) return Received::kMessage;
  const int error = errno;
  if (error == ENOMSG || error == EINTR) return Received::kNone;
  if (error == EIDRM || error == EINVAL) {
    std::fputs("quorvex_timer: the queue was removed; it is made afresh\n", stderr);
    return open_queue(queue) ? Received::kNone : Received::kQueueFailed;
  }
  std::fprintf(stderr, "quorvex_timer: cannot read the queue: %s\n", std::strerror(error));
  return Received::kQueueFailed;
}

// What waits on the queue before the PID file exists was sent for some earlier timer; its
// senders may be long gone and their ids taken by processes a tick would kill.
bool discard_old_announcements(Queue &queue) {
  MessageStruct message;
  ssize_t size = 0;
  int discarded = 0;
  Received received;
  while ((received = receive_announcement(queue, message, size)) == Received::kMessage) {
    ++discarded;
  }
  if (discarded > 0) {
    std::fprintf(stderr, "quorvex_timer: discarded %d announcement(s) left on the queue\n",
                 discarded);
  }
  return received != Received::kQueueFailed;
}

bool take_announcements(Queue &queue, TickSchedule &schedule, TimePoint now) {
  MessageStruct message;
  ssize_t size = 0;
  Received received;
  while ((received = receive_announcement(queue, message, size)) == Received::kMessage) {
    if (size < kPidMessageBytes) {
      std::fprintf(stderr, "quorvex_timer: refused an announcement of %zd bytes\n", size);
      continue;
    }
    const int pid = message.PID[0];
    const int interval = message.PID[1];
    switch (schedule.Announce(pid, interval, now)) {
      case Announcement::kAdded:
        std::printf("quorvex_timer: ticking player %d every %d ms\n", pid, interval);
        break;
      case Announcement::kUpdated:
        std::printf("quorvex_timer: ticking player %d every %d ms from now\n", pid, interval);
        break;
      case Announcement::kBadPid:
        std::fprintf(stderr, "quorvex_timer: refused process id %d\n", pid);
        break;
      case Announcement::kBadInterval:
        std::fprintf(stderr, "quorvex_timer: refused player %d: interval %d ms (1 to %d)\n", pid,
                     interval, quorvex_timer::kMaxIntervalMs);
        break;
    }
  }
  return received != Received::kQueueFailed;
}

void apply_player_signals(TickSchedule &schedule) {
  quorvex_timer::SignalRing<kSignalRingSize>::Entry entry{};
  while (player_signals.Pop(entry)) {
    switch (schedule.OnSignalFrom(entry.pid, entry.signal)) {
      case SignalEffect::kPaused:
        std::printf("quorvex_timer: player %d paused\n", entry.pid);
        break;
      case SignalEffect::kResumed:
        std::printf("quorvex_timer: player %d resumed\n", entry.pid);
        break;
      case SignalEffect::kUnknownSender:
      case SignalEffect::kUnchanged: break;
    }
  }
  if (const unsigned lost = player_signals.TakeLost()) {
    std::fprintf(stderr, "quorvex_timer: %u player signal(s) lost\n", lost);
  }
}

bool write_pid_file() {
  std::FILE *const file = std::fopen(kPidFileDraft, "w");
  bool written = file && std::fprintf(file, "%d\n", static_cast<int>(getpid())) > 0;
  if (file) written = std::fclose(file) == 0 && written;
  if (written && std::rename(kPidFileDraft, kPidFile) == 0) return true;
  std::fprintf(stderr, "quorvex_timer: cannot write %s: %s\n", kPidFile, std::strerror(errno));
  std::remove(kPidFileDraft);
  return false;
}

// Only our own: another timer may have taken the directory over since.
void remove_pid_file() {
  std::FILE *const file = std::fopen(kPidFile, "r");
  if (!file) return;
  int pid = 0;
  const bool ours = std::fscanf(file, "%d", &pid) == 1 && pid == getpid();
  std::fclose(file);
  if (ours) std::remove(kPidFile);
}

// Wakes early for any handled signal.
void sleep_until(TimePoint wake) {
  const auto since = wake.time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  timespec until{};
  until.tv_sec = static_cast<time_t>(seconds.count());
  until.tv_nsec = static_cast<long>((since - seconds).count());
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

// Until Ctrl-C or SIGTERM (true), or a queue that cannot be read any more (false).
bool serve(Queue &queue) {
  TickSchedule schedule;
  KillLink link;
  while (!stop_requested) {
    const TimePoint now = MonotonicClock::now();
    apply_player_signals(schedule);
    if (!take_announcements(queue, schedule, now)) return false;
    schedule.Tick(now, link);
    sleep_until(std::min(schedule.NextDue(), now + kQueuePoll));
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  const int port = quorvex_timer::PortFromArguments(argc, argv);
  if (port < 0) return usage();
  // Whoever reads our output (a launcher, a test) sees each line when it happens.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  install_handlers();

  // The queue comes first: once the PID file exists a player may announce itself.
  Queue queue{static_cast<key_t>(port)};
  if (!open_queue(queue)) return kFailed;
  const bool served = discard_old_announcements(queue) && write_pid_file() && serve(queue);
  remove_queue(queue);
  remove_pid_file();
  return served ? 0 : kFailed;
}
