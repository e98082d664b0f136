#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "viewer/frame.h"

// The viewer's whole state: the players' open frames and what their drawings show.
// Messages go in as the queue delivers them; complete frames come out as blocks of the
// log and, when asked for, as SVG files.

namespace viewer {

struct ViewerOptions {
  std::optional<int> only_number;  // the one sender to show (12: the special batches)
  std::string svg_dir;             // empty: no pictures
};

class Viewer {
 public:
  Viewer(ViewerOptions options, std::ostream &log);

  // One message: its type and its payload of size bytes.
  void Receive(long mtype, const unsigned char *payload, std::size_t size);
  // Completes every open frame, then says how many messages were refused.
  void Finish();

  int refused() const { return refused_; }

 private:
  struct SenderState {
    bool open = false;
    Frame frame;
    int frames = 0;
    std::vector<DrawInfo> screen;
  };

  void Refuse(long mtype, std::size_t size, const std::string &reason);
  SenderState &OpenFrame(const Sender &sender);
  void Complete(SenderState &state);
  void Write(const Frame &frame);
  void AddDrawings(SenderState &state, const unsigned char *payload, std::size_t count);

  ViewerOptions options_;
  std::ostream &log_;
  std::map<Sender, SenderState> senders_;
  int refused_ = 0;
};

}  // namespace viewer
