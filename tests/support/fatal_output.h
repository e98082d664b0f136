#pragma once

#include <string>

// What fatal_error writes to standard error for a message.
inline std::string FatalOutput(const std::string &message) {
  return "Quorvex CRITICAL ERROR: " + message + "\nPROGRAM TERMINATED !!!\n";
}
