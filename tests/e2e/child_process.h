#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// One program run by a test: its standard output and error each go to a temporary file
// that the test reads afterwards, standard input is /dev/null, and every signal starts at
// its default disposition, none blocked. A child still running when the object goes is
// killed, and the files are removed.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  // Runs program (searched in PATH when it has no slash) with args after its name, in
  // workdir when given; false when it cannot be started or this object already ran one.
  bool Start(const std::string &program, const std::vector<std::string> &args,
             const std::string &workdir = {});

  // The exit status when the child ended within timeout_s (128 + signal after a death
  // by signal); on timeout the child is killed with SIGKILL and reaped, and nullopt is
  // returned. Once the child has ended, later calls return its status at once.
  std::optional<int> Wait(double timeout_s);

  // What the child used (processor time, context switches) once it ended by itself;
  // zeros before.
  const rusage &Usage() const { return usage_; }

  std::string Stdout() const;
  std::string Stderr() const;
  pid_t pid() const { return pid_; }
  void Signal(int sig);  // nothing once the child has been reaped

 private:
  void Reap(int wait_status);

  pid_t pid_ = -1;
  bool reaped_ = false;
  std::optional<int> status_;  // unset when the child was killed on timeout
  rusage usage_{};
  std::string stdout_path_;
  std::string stderr_path_;
};
