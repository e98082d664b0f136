/*
 * Turns records into the bytes of a message and builds the drawings and table terminators that the
 * viewer tests send.
 */
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "runtime/draw_records.h"

// Payloads as a player puts them on the queue: its records as raw memory.

namespace viewer_test {

template <typename Record>
std::vector<unsigned char> Payload(const std::vector<Record> &records) {
  std::vector<unsigned char> bytes(records.size() * sizeof(Record));
  // An empty vector may return a null pointer, which memcpy must not be given even for zero bytes.
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

// Takes both ends but stores start and extent: Line(20, -10, 20, 10, 4) holds (20, -10) and (0,
// 20).
inline DrawInfo Line(float x1, float y1, float x2, float y2, int color) {
  return {DRAW_line, x1, y1, x2 - x1, y2 - y1, color};
}
inline DrawInfo Ellipse(float x, float y, float dx, float dy, int color) {
  return {DRAW_ellipse, x, y, dx, dy, color};
}
inline DrawInfo Clear() { return {DRAW_clear, 0, 0, 0, 0, 0}; }
inline DrawInfo BatchEnd() { return {DRAW_none, 0, 0, 0, 0, 0}; }
inline ObjInfo TableEnd() { return {OT_none, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

}  // namespace viewer_test
