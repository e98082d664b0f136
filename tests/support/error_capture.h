#pragma once

#include <string>
#include <vector>

#include "foundation/diagnostics.h"

// Collects every my_error report made while it lives, then restores the sink that
// was installed before it. Captures nest: the innermost one receives the reports.
class ErrorCapture {
 public:
  ErrorCapture() : previous_sink_(set_error_sink(Record)), outer_(active_) { active_ = this; }
  ~ErrorCapture() {
    active_ = outer_;
    set_error_sink(previous_sink_);
  }
  ErrorCapture(const ErrorCapture &) = delete;
  ErrorCapture &operator=(const ErrorCapture &) = delete;

  const std::vector<std::string> &reports() const { return reports_; }
  void clear() { reports_.clear(); }

 private:
  static void Record(const char *text) { active_->reports_.emplace_back(text); }

  inline static ErrorCapture *active_ = nullptr;

  ErrorSink previous_sink_;
  ErrorCapture *outer_;
  std::vector<std::string> reports_;
};

// The reports expected from one call: none, or the listed texts in order.
using Reports = std::vector<std::string>;
