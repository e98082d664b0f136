/*
 * Takes the port from the command line, falling back to the default without arguments.
 */
#include "timer/timer_arguments.h"

#include <charconv>
#include <cstring>

namespace quorvex_timer {
namespace {

constexpr int kMaxPort = 65535;

}  // namespace

int PortFromArguments(int argc, const char *const *argv) {
  if (argc == 1) return kDefaultPort;
  if (argc != 3 || std::strcmp(argv[1], "-p") != 0) return -1;
  const char *const text = argv[2];
  const char *const end = text + std::strlen(text);
  int port = 0;
  const auto [stop, error] = std::from_chars(text, end, port);
  // from_chars stops at the first character that is no digit, so "60x" leaves stop before end.
  if (error != std::errc() || stop != end || text == end) return -1;
  return port >= 1 && port <= kMaxPort ? port : -1;
}

}  // namespace quorvex_timer
