/*
 * Turns the command line into ProgramOptions by walking it as pairs of name and value. The first
 * pair that fails ends the walk with its reason in error, and options read before it stay written,
 * so the result counts only after a true return. An option given twice keeps its last value.
 */
#include "viewer/options.h"

#include <cerrno>
#include <cstdlib>

#include "viewer/message_type.h"

namespace viewer {

namespace {

constexpr int kLastPort = 65535;

bool whole_number(const std::string &text, int first, int last, int &value) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // strtol stops at the first character it cannot use, so "80x" leaves end on the x and is
  // refused, and errno catches numbers too big for a long. On failure value keeps what it had.
  if (errno != 0 || *end != '\0' || parsed < first || parsed > last) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string> &args, ProgramOptions &options,
                    std::string &error) {
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string &name = args[i];
    if (name != "-p" && name != "-o" && name != "-svg" && name != "-n") {
      error = "unknown option " + name;
      return false;
    }
    if (i + 1 == args.size()) {
      error = "option " + name + " needs a value";
      return false;
    }
    const std::string &value = args[i + 1];
    if (name == "-p") {
      if (!whole_number(value, 1, kLastPort, options.port)) {
        error = "bad port " + value;
        return false;
      }
    } else if (name == "-n") {
      int number = 0;
      if (!whole_number(value, 1, kSpecialNumber, number)) {
        error = "bad player number " + value + " (1 to 11, 12 for the special batches)";
        return false;
      }
      options.viewer.only_number = number;
    } else if (value.empty()) {
      error = "option " + name + " needs a value";
      return false;
    } else if (name == "-o") {
      options.log_path = value;
    } else {
      options.viewer.svg_dir = value;
    }
  }
  return true;
}

}  // namespace viewer
