#pragma once

#include <string>
#include <vector>

#include "viewer/viewer.h"

namespace viewer {

constexpr int kDefaultPort = 6000;

struct ProgramOptions {
  int port = kDefaultPort;  // the queue's key, as the timer and the players take it
  std::string log_path;     // empty: standard output
  ViewerOptions viewer;
};

constexpr const char *kUsage = "usage: quorvex_viewer [-p PORT] [-o LOG] [-svg DIR] [-n NUMBER]\n";

// Reads the arguments after the program's name; false, with the reason in error, on an
// unknown option, a missing value or a value out of range.
bool ParseArguments(const std::vector<std::string> &args, ProgramOptions &options,
                    std::string &error);

}  // namespace viewer
