/*
 * Turns frames and refused messages into plain log text. FrameText joins a header, the objects,
 * the drawings as received and a count of view notices; the helpers each return a piece of text,
 * and all coordinates and angles pass through number(), which fixes their format.
 */
#include "viewer/frame_text.h"

#include <cmath>
#include <cstdio>

namespace viewer {

namespace {

// Rounding to two decimals would otherwise print tiny negatives as "-0.00".
std::string number(float value) {
  char text[64];
  // So -0.004 prints as "0.00". A NaN fails the comparison and is passed on as it is.
  const double shown = std::fabs(value) < 0.005 ? 0.0 : value;
  std::snprintf(text, sizeof text, "%.2f", shown);
  return text;
}

std::string point(float x, float y) { return "(" + number(x) + ", " + number(y) + ")"; }

std::string object_kind(MyObjType type) {
  switch (type) {
    case OT_player: return "self";
    case OT_ball: return "ball";
    case OT_teammate: return "teammate";
    case OT_opponent: return "opponent";
    case OT_teamless: return "teamless";
    case OT_none: break;
  }
  // Reached for OT_none and for values outside the enumeration alike; the number shows which it
  // was.
  return "unknown kind " + std::to_string(static_cast<int>(type));
}

std::string object_line(const ObjInfo &object) {
  std::string line = "  " + object_kind(object.type) + " at " + point(object.x, object.y);
  // Values whose flag is unset are left out, not printed as zeros.
  if (object.vc) line += " vel " + point(object.dx, object.dy);
  if (object.bc) line += " body " + number(object.body);
  if (object.nc) line += " neck " + number(object.neck);
  return line + "\n";
}

std::string drawing_line(const DrawInfo &drawing) {
  const std::string colour = " colour " + std::to_string(drawing.color) + "\n";
  switch (drawing.type) {
    case DRAW_clear: return "  clear\n";
    case DRAW_line:
      // The record holds an offset, the log shows the end point: from (1, 2) with offset (3, -1)
      // the line goes to (4.00, 1.00).
      return "  line from " + point(drawing.x, drawing.y) + " to " +
             point(drawing.x + drawing.dx, drawing.y + drawing.dy) + colour;
    case DRAW_ellipse:
      // Extents keep their sign here, unlike in the picture.
      return "  ellipse at " + point(drawing.x, drawing.y) + " extents " +
             point(drawing.dx, drawing.dy) + colour;
    case DRAW_none: break;
  }
  return "  unknown drawing " + std::to_string(static_cast<int>(drawing.type)) + "\n";
}

std::string header(const Frame &frame) {
  const std::string side = std::string(" side ") + SideLetter(frame.sender.side);
  // Special batches leave early, so the note on index 0 below concerns players' frames only.
  if (frame.special) return "special batch " + std::to_string(frame.index) + side + "\n";
  std::string line = "frame " + std::to_string(frame.index) + " player " +
                     std::to_string(frame.sender.number) + side;
  if (frame.index == 0) line += " (before its first object snapshot)";
  return line + "\n";
}

}  // namespace

std::string FrameText(const Frame &frame) {
  std::string text = header(frame);
  for (const ObjInfo &object : frame.objects) text += object_line(object);
  for (const DrawInfo &drawing : frame.drawings) text += drawing_line(drawing);
  if (frame.view_notices > 0) text += "  view notices " + std::to_string(frame.view_notices) + "\n";
  return text;
}

std::string RefusalText(long mtype, std::size_t bytes, const std::string &reason) {
  return "refused type " + std::to_string(mtype) + ", " + std::to_string(bytes) +
         " bytes: " + reason + "\n";
}

}  // namespace viewer
