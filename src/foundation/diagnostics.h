#pragma once

#include <cstdio>
#include <type_traits>

// Two ways to complain. my_error is for what play survives (a degenerate geometry
// case, an odd message): the report goes to the error sink, which discards it unless a
// test or a debugging session installs another. fatal_error is for what the program
// cannot continue from: two fixed lines on standard error, then exit status 1.

constexpr int kMaxFormattedMessage = 99;  // formatted reports are cut to this length

using ErrorSink = void (*)(const char *text);

// Installs a sink for my_error reports and returns the previous one; a null sink
// restores the default, which discards.
ErrorSink set_error_sink(ErrorSink sink);

void my_error(const char *text);
[[noreturn]] void fatal_error(const char *text);

// A program that feeds many inputs to one process (a fuzzer) installs a handler that a fatal
// error calls instead of writing its lines and ending the process; the handler takes the
// program back to its own loop and must not return. A null handler restores the default.
// Returns the previous one.
using FatalHandler = void (*)(const char *text);
FatalHandler set_fatal_handler(FatalHandler handler);

// Ends the process abnormally so that a core image is written; returns 0 only when
// the process survives the signal.
int dump_core(const char *text);

// The formatted forms: printf conversions over ints, reals, chars and texts.
namespace diagnostics_detail {

template <typename T>
constexpr bool is_report_argument =
    std::is_arithmetic_v<T> || std::is_same_v<T, const char *> || std::is_same_v<T, char *>;

struct Report {
  char text[kMaxFormattedMessage + 1];
};

template <typename... Args>
Report format_report(const char *format, Args... args) {
  static_assert((is_report_argument<Args> && ...), "reports take numbers, chars and texts");
  Report report;
  std::snprintf(report.text, sizeof report.text, format, args...);
  return report;
}

}  // namespace diagnostics_detail

template <typename First, typename... Rest>
void my_error(const char *format, First first, Rest... rest) {
  my_error(diagnostics_detail::format_report(format, first, rest...).text);
}

template <typename First, typename... Rest>
[[noreturn]] void fatal_error(const char *format, First first, Rest... rest) {
  fatal_error(diagnostics_detail::format_report(format, first, rest...).text);
}
