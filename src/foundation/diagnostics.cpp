#include "foundation/diagnostics.h"

#include <unistd.h>

#include <csignal>

namespace {

void discard(const char *) {}

ErrorSink current_sink = discard;
FatalHandler current_fatal_handler = nullptr;

}  // namespace

ErrorSink set_error_sink(ErrorSink sink) {
  const ErrorSink previous = current_sink;
  current_sink = sink ? sink : discard;
  return previous;
}

void my_error(const char *text) { current_sink(text); }

FatalHandler set_fatal_handler(FatalHandler handler) {
  const FatalHandler previous = current_fatal_handler;
  current_fatal_handler = handler;
  return previous;
}

void fatal_error(const char *text) {
  if (current_fatal_handler) current_fatal_handler(text);
  // Standard error is unbuffered; _exit skips exit handlers and the flushing of
  // buffered streams, so nothing half-done runs after a fatal condition.
  std::fprintf(stderr, "Quorvex CRITICAL ERROR: %s\n", text);
  std::fputs("PROGRAM TERMINATED !!!\n", stderr);
  _exit(1);
}

int dump_core(const char *) {
  std::fputs("dumping core", stderr);
  std::raise(SIGABRT);
  my_error("Core didn't dump");
  return 0;
}
