// quorvex_viewer: shows what the players believe and draw, from the records they send on
// the external timer's message queue.
#include <sys/msg.h>
#include <sys/time.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/external_timer.h"
#include "viewer/options.h"
#include "viewer/viewer.h"

namespace {

// The largest message a default system lets through; a longer one is cut to this and
// refused as too long.
constexpr std::size_t kReceiveBytes = 8192;
// A stop signal that lands just before msgrcv starts to wait is noticed this late at most.
constexpr suseconds_t kWakeupMicroseconds = 500000;

struct ReceivedMessage {
  long mtype;
  unsigned char payload[kReceiveBytes];
};

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }
void wake_up(int) {}

// System V queue calls never restart: msgrcv still ends with EINTR on a handled signal,
// while a write to a slow pipe carries on rather than failing the log.
void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void start_wakeups() {
  install(SIGALRM, wake_up);
  itimerval period{};
  period.it_interval.tv_usec = kWakeupMicroseconds;
  period.it_value.tv_usec = kWakeupMicroseconds;
  setitimer(ITIMER_REAL, &period, nullptr);
}

int fail(const std::string &message) {
  std::fprintf(stderr, "quorvex_viewer: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  viewer::ProgramOptions options;
  std::string error;
  if (!viewer::ParseArguments({argv + 1, argv + argc}, options, error)) {
    std::fprintf(stderr, "quorvex_viewer: %s\n%s", error.c_str(), viewer::kUsage);
    return 2;
  }
  // The timer owns the queue; a viewer that made one would keep a stale queue alive.
  const int queue = msgget(options.port, 0);
  if (queue < 0)
    return fail("no message queue for port " + std::to_string(options.port) + " (" +
                std::strerror(errno) + "); start the timer first");
  if (!options.viewer.svg_dir.empty()) {
    std::error_code made;
    std::filesystem::create_directories(options.viewer.svg_dir, made);
    if (made) return fail("cannot make " + options.viewer.svg_dir + ": " + made.message());
  }
  std::ofstream file;
  if (!options.log_path.empty()) {
    file.open(options.log_path);
    if (!file) return fail("cannot write " + options.log_path);
  }
  std::ostream &log = options.log_path.empty() ? std::cout : file;

  viewer::Viewer viewer(options.viewer, log);
  install(SIGINT, request_stop);
  install(SIGTERM, request_stop);
  start_wakeups();

  static ReceivedMessage message;
  int status = 0;
  while (!stop_requested) {
    // Everything but the announcements, which are the timer's to read.
    const ssize_t size =
        msgrcv(queue, &message, kReceiveBytes, kPidMessageType, MSG_EXCEPT | MSG_NOERROR);
    if (size >= 0) {
      viewer.Receive(message.mtype, message.payload, static_cast<std::size_t>(size));
    } else if (errno == EIDRM || errno == EINVAL) {
      break;  // the queue is gone: the game is over
    } else if (errno != EINTR) {
      status = fail(std::string("cannot read the message queue: ") + std::strerror(errno));
      break;
    }
  }
  viewer.Finish();
  return status;
}
