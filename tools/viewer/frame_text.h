#pragma once

#include <cstddef>
#include <string>

#include "viewer/frame.h"

namespace viewer {

// The frame's block of the log: a header line, then one indented line per object and
// per drawing; every number with two decimals.
std::string FrameText(const Frame &frame);

// The one log line of a message the viewer cannot use.
std::string RefusalText(long mtype, std::size_t bytes, const std::string &reason);

}  // namespace viewer
