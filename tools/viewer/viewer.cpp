/*
 * Takes queue messages one at a time, checks each before touching any sender's state, and gathers
 * them into frames kept per sender. An object snapshot completes the sender's open frame and
 * starts the next, while drawings and notices join the open one. A completed frame goes to the log
 * and, if a directory is set, to an SVG file. A sender's last frame stays open until Finish, which
 * therefore has to follow the last message.
 */
#include "viewer/viewer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "viewer/frame_svg.h"
#include "viewer/frame_text.h"

namespace viewer {

namespace {

// A player that never clears would otherwise grow its screen without end.
constexpr std::size_t kMaxScreenDrawings = 5000;

std::size_t max_records(Kind kind) {
  switch (kind) {
    case Kind::kObjects: return kObjectRecords;
    case Kind::kDrawings:
    case Kind::kSpecial: return kDrawBatchRecords;
    case Kind::kViewNotice: break;
  }
  return 0;
}

// The payload is raw memory with no alignment promised.
template <typename Record>
Record record_at(const unsigned char *payload, std::size_t index) {
  Record record;
  std::memcpy(&record, payload + index * sizeof record, sizeof record);
  return record;
}

// The screen outlives the frames: lines and ellipses pile up on it until a clear empties it. At
// the cap the oldest drawing makes room for the new one.
void show(std::vector<DrawInfo> &screen, const DrawInfo &drawing) {
  if (drawing.type == DRAW_clear) {
    screen.clear();
  } else if (drawing.type == DRAW_line || drawing.type == DRAW_ellipse) {
    if (screen.size() == kMaxScreenDrawings) screen.erase(screen.begin());
    screen.push_back(drawing);
  }
}

Frame fresh_frame(const Sender &sender, bool special, int index) {
  Frame frame;
  frame.sender = sender;
  frame.special = special;
  frame.index = index;
  return frame;
}

}  // namespace

Viewer::Viewer(ViewerOptions options, std::ostream &log)
    : options_(std::move(options)), log_(log) {}

void Viewer::Receive(long mtype, const unsigned char *payload, std::size_t size) {
  const std::optional<MessageKey> key = DecodeType(mtype);
  if (!key) return Refuse(mtype, size, "no player sends this type");
  const std::size_t record_bytes = RecordBytes(key->kind);
  // A notice has record size 0, so that is tested first to keep the remainder from dividing by
  // zero.
  if (record_bytes > 0 && size % record_bytes != 0)
    return Refuse(mtype, size,
                  "not a whole number of " + std::to_string(record_bytes) + "-byte records");
  const std::size_t count = record_bytes > 0 ? size / record_bytes : 0;
  if (count > max_records(key->kind))
    return Refuse(mtype, size, "more than " + std::to_string(max_records(key->kind)) + " records");
  const Sender &sender = key->sender;
  // The filter comes after the checks, so a malformed message is refused and counted even when its
  // sender is not shown.
  if (options_.only_number && sender.number != *options_.only_number) return;

  switch (key->kind) {
    case Kind::kObjects: {
      SenderState &state = senders_[sender];
      // The old frame must be written before fresh_frame replaces it below, or its contents would
      // be lost.
      if (state.open) Complete(state);
      state.open = true;
      state.frame = fresh_frame(sender, false, ++state.frames);
      for (std::size_t i = 0; i < count; ++i) {
        const ObjInfo object = record_at<ObjInfo>(payload, i);
        if (object.type == OT_none) break;
        state.frame.objects.push_back(object);
      }
      break;
    }
    case Kind::kDrawings: AddDrawings(OpenFrame(sender), payload, count); break;
    case Kind::kViewNotice: ++OpenFrame(sender).frame.view_notices; break;
    case Kind::kSpecial: {
      SenderState &state = senders_[sender];
      // Each special batch is a whole frame by itself, completed at once, so open is never set
      // here and Finish has nothing left to write for it.
      state.frame = fresh_frame(sender, true, ++state.frames);
      AddDrawings(state, payload, count);
      Complete(state);
      break;
    }
  }
}

void Viewer::Finish() {
  for (auto &entry : senders_)
    if (entry.second.open) Complete(entry.second);
  if (refused_ > 0) log_ << "refused " << refused_ << " messages\n";
  log_.flush();
}

void Viewer::Refuse(long mtype, std::size_t size, const std::string &reason) {
  ++refused_;
  log_ << RefusalText(mtype, size, reason) << std::flush;
}

Viewer::SenderState &Viewer::OpenFrame(const Sender &sender) {
  SenderState &state = senders_[sender];
  if (!state.open) {
    state.open = true;
    // Without a snapshot to start it, the frame gets index 0; snapshots count from 1.
    state.frame = fresh_frame(sender, false, 0);
  }
  return state;
}

void Viewer::AddDrawings(SenderState &state, const unsigned char *payload, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const DrawInfo drawing = record_at<DrawInfo>(payload, i);
    if (drawing.type == DRAW_none) break;
    state.frame.drawings.push_back(drawing);
    show(state.screen, drawing);
  }
}

void Viewer::Complete(SenderState &state) {
  state.open = false;
  // The frame takes a copy, so the sender's screen carries on into its next frame.
  state.frame.screen = state.screen;
  Write(state.frame);
}

void Viewer::Write(const Frame &frame) {
  log_ << FrameText(frame) << std::flush;
  if (options_.svg_dir.empty()) return;
  // Written aside and renamed, so a watcher never opens half a picture.
  const std::string path = options_.svg_dir + "/" + SvgFileName(frame);
  const std::string partial = path + ".part";
  {
    std::ofstream out(partial);
    out << FrameSvg(frame);
    out.close();
    // Closing first flushes the buffer, so out also reports a write that failed late. Any failure,
    // the rename included, falls through to the cleanup and the log line.
    if (out && std::rename(partial.c_str(), path.c_str()) == 0) return;
  }
  std::remove(partial.c_str());
  log_ << "cannot write " << path << "\n" << std::flush;
}

}  // namespace viewer
