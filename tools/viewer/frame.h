#pragma once

#include <vector>

#include "runtime/draw_records.h"
#include "viewer/message_type.h"

namespace viewer {

// What one player showed between two of its object snapshots, or one special batch.
struct Frame {
  Sender sender;
  bool special = false;
  // The sender's count of frames (or of special batches); 0 for what a player drew
  // before its first snapshot.
  int index = 0;
  std::vector<ObjInfo> objects;    // without the terminator
  std::vector<DrawInfo> drawings;  // as received, clears included, terminators left out
  int view_notices = 0;
  // What the sender's drawings show once the frame is complete: everything drawn since
  // its last clear, earlier frames included.
  std::vector<DrawInfo> screen;
};

}  // namespace viewer
