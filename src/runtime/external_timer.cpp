/*
 * Links the player to a timer running as another process: signals go to it by process id, messages
 * through a System V queue. INIT_TIMER comes first, since STOP_TIMER and RUN_TIMER signal nobody
 * while TIMER_PID is 0; AnnounceToTimer then looks up the queue that SendMessage writes to.
 * SIGUSR2 toggles BREAKPOINT_FLAG, BREAKPOINT pauses the timer while it is set, and RUN_TIMER,
 * called at the end of the input and tick handlers, resumes it.
 */
#include "runtime/external_timer.h"

#include <sys/msg.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "config/client_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"

int MsgID = -1;
int TIMER_PID = 0;
int TIMER_ACTIVE = 1;
volatile int BREAKPOINT_FLAG = 0;

namespace {

constexpr const char *kTimerPidFile = "PID.soccertimer";
constexpr useconds_t kStopPause = 10000;

const char *errno_name(int error) {
  switch (error) {
    case 4: return "EINTR";
    case 11: return "EAGAIN";
    case 12: return "ENOMEM";
    case 13: return "EACCES";
    case 14: return "EFAULT";
    case 22: return "EINVAL";
    case 42: return "ENOMSG";
    case 43: return "EIDRM";
    default: return "UNKNOWN";
  }
}

[[noreturn]] void stop_with(const char *line) {
  std::fputs(line, stdout);
  std::fflush(stdout);
  std::exit(1);
}

// System calls interrupted by the handler restart, as with BSD signal().
void install_breakpoint_handler() {
  struct sigaction action {};
  action.sa_handler = SET_BREAKPOINT;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &action, nullptr);
}

}  // namespace

int SendMessage(MessageStruct &msg, int size) {
  if (!CP_external_timer) return 0;
  // msgsnd counts only the bytes after mtype, so size must leave mtype out.
  if (msgsnd(MsgID, &msg, size, IPC_NOWAIT) == 0) return 0;
  // Saved at once, since the reporting call may overwrite errno.
  const int error = errno;
  my_error(" Can't send message.errno=%d (%s)", error, errno_name(error));
  return -1;
}

void AnnounceToTimer(int interval_ms) {
  // Without IPC_CREAT this only finds a queue that already exists.
  MsgID = msgget(SP_port, 0666);
  if (MsgID == -1) stop_with("player: Can't get the messge queue.\n");
  MessageStruct announcement;
  announcement.mtype = kPidMessageType;
  announcement.PID[0] = getpid();
  announcement.PID[1] = interval_ms;
  if (SendMessage(announcement, kPidMessageBytes) != 0) stop_with("player: Can't send my PID.\n");
}

void INIT_TIMER() {
  if (!CP_external_timer) return;
  FILE *file = std::fopen(kTimerPidFile, "r");
  if (!file) stop_with("player: Nie mozna otworzyc pliku PID timera!\n");
  int pid = 0;
  const int read = std::fscanf(file, "%d", &pid);
  std::fclose(file);
  // Without a positive id a signal would reach our whole process group, or every process.
  if (read != 1 || pid <= 0) stop_with("player: Zly PID timera w pliku PID.soccertimer!\n");
  TIMER_PID = pid;
  install_breakpoint_handler();
}

void SET_BREAKPOINT(int) {
  if (!CP_external_timer) return;
  BREAKPOINT_FLAG = !BREAKPOINT_FLAG;
  install_breakpoint_handler();
}

void STOP_TIMER() {
  // TIMER_ACTIVE makes a second stop before the next RUN_TIMER do nothing, so several breakpoints
  // in one handler cost a single 10 ms sleep.
  if (!CP_external_timer || !TIMER_ACTIVE) return;
  if (TIMER_PID > 0) kill(TIMER_PID, SIGUSR2);
  TIMER_ACTIVE = 0;
  usleep(kStopPause);
}

void RUN_TIMER() {
  if (!CP_external_timer || TIMER_ACTIVE) return;
  if (TIMER_PID > 0) kill(TIMER_PID, SIGUSR1);
  TIMER_ACTIVE = 1;
}

void BREAKPOINT() {
  // Stopping leaves the flag set, so once RUN_TIMER has resumed the timer the next call stops it
  // again, until another SIGUSR2.
  if (!CP_external_timer || !BREAKPOINT_FLAG) return;
  STOP_TIMER();
  std::fputs("breakpoint", stdout);
}
