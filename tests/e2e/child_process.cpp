/*
 * Runs one program per object and collects its output through temporary files. Start creates the
 * files, spawns the child with its descriptors and signals set up, and closes the parent's copies.
 * Wait polls until the child ends or the time is up, and Reap turns the raw wait status into the
 * number Wait returns. The reaped_ flag guards every later kill or wait, and the destructor ends a
 * child still running and removes the files.
 */
#include "e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

// Handed to the spawn call so that the child gets the test's own environment.
extern char **environ;

namespace {

// An empty temporary file, close-on-exec so that only the child's dup2 copy survives;
// returns its descriptor and fills path, or -1.
int temporary_file(std::string &path) {
  const char *tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkostemp overwrites the X's in place, so path is filled only
  // after it succeeds; an empty path therefore means that there is no file to read or remove.
  std::string name = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/quorvex-child-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) path = name;
  return fd;
}

std::string file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// posix_spawn's file actions, released however Start leaves.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions &) = delete;
  FileActions &operator=(const FileActions &) = delete;
  posix_spawn_file_actions_t *get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The child starts with every signal at its default and none blocked, whatever the test
// process inherited (a test run in the background of a shell ignores SIGINT, which the
// child would otherwise inherit too).
class PristineSignals {
 public:
  PristineSignals() {
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    // The two signal sets take effect only with these flags.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~PristineSignals() { posix_spawnattr_destroy(&attributes_); }
  PristineSignals(const PristineSignals &) = delete;
  PristineSignals &operator=(const PristineSignals &) = delete;
  const posix_spawnattr_t *get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) {
    // The blocking wait after the kill collects the child, so no zombie is left behind.
    kill(pid_, SIGKILL);
    int wait_status = 0;
    if (waitpid(pid_, &wait_status, 0) == pid_) Reap(wait_status);
  }
  if (!stdout_path_.empty()) unlink(stdout_path_.c_str());
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
}

bool ChildProcess::Start(const std::string &program, const std::vector<std::string> &args,
                         const std::string &workdir) {
  // A failed start that got as far as creating the output file also uses the object up.
  if (pid_ > 0 || !stdout_path_.empty()) return false;
  const int out = temporary_file(stdout_path_);
  const int err = temporary_file(stderr_path_);
  FileActions actions;
  bool ready = out >= 0 && err >= 0 &&
               posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY,
                                                0) == 0 &&
               posix_spawn_file_actions_adddup2(actions.get(), out, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_adddup2(actions.get(), err, STDERR_FILENO) == 0;
  if (ready && !workdir.empty())
    ready = posix_spawn_file_actions_addchdir_np(actions.get(), workdir.c_str()) == 0;

  std::vector<char *> argv;
  // The pointers borrow the strings of program and args, which outlive the spawn call; the list
  // must end with a null pointer.
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  const PristineSignals signals;
  pid_t pid = -1;
  if (ready &&
      posix_spawnp(&pid, program.c_str(), actions.get(), signals.get(), argv.data(), environ) == 0)
    pid_ = pid;

  // The child writes through its own duplicates, and the output is read back by path, so these are
  // closed whether or not the spawn worked.
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  return pid_ > 0;
}

std::optional<int> ChildProcess::Wait(double timeout_s) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeout_s));
  while (!reaped_) {
    int wait_status = 0;
    // WNOHANG returns 0 while the child runs, so the loop looks again every 5 ms. The check comes
    // before the deadline, so even a timeout of 0 notices a child that has already ended.
    if (wait4(pid_, &wait_status, WNOHANG, &usage_) == pid_) {
      Reap(wait_status);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // Bypasses Reap so that status_ stays unset: later calls skip the loop and return nullopt
      // again. Plain waitpid leaves usage_ at zeros.
      if (waitpid(pid_, &wait_status, 0) == pid_) reaped_ = true;
      return std::nullopt;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return status_;
}

void ChildProcess::Reap(int wait_status) {
  reaped_ = true;
  // An exit with 3 gives 3; a death by SIGKILL, signal 9, gives 137.
  if (WIFEXITED(wait_status)) status_ = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) status_ = 128 + WTERMSIG(wait_status);
}

std::string ChildProcess::Stdout() const {
  return stdout_path_.empty() ? std::string() : file_text(stdout_path_);
}

std::string ChildProcess::Stderr() const {
  return stderr_path_.empty() ? std::string() : file_text(stderr_path_);
}

void ChildProcess::Signal(int sig) {
  // Once reaped, the process number may belong to another process, so it must not be signalled.
  if (pid_ > 0 && !reaped_) kill(pid_, sig);
}
