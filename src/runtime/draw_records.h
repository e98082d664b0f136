#pragma once

#include <cstdint>

// What a player shows the debugging viewer: a snapshot of the objects it believes in,
// once per decision, and batches of drawings. The records travel on the timer's message
// queue as raw memory, so their layout is fixed: 32-bit fields, native byte order.

enum MyDrawType : std::int32_t {
  DRAW_none = 0,  // ends a batch
  DRAW_clear = 1,
  DRAW_ellipse = 2,
  DRAW_line = 3,
};

// A line from (x, y) by (dx, dy), an ellipse at (x, y) with extents dx and dy, or a clear;
// color is the viewer's colour index.
struct DrawInfo {
  MyDrawType type;
  float x, y, dx, dy;
  std::int32_t color;
};

enum MyObjType : std::int32_t {
  OT_none = 0,  // ends the table
  OT_ball = 1,
  OT_player = 2,  // the sender itself
  OT_teammate = 3,
  OT_opponent = 4,
  OT_teamless = 5,
};

// One object as the sender believes it: position, velocity, absolute body and neck
// angles; vc, bc and nc say which of velocity, body and neck are known.
struct ObjInfo {
  MyObjType type;
  float x, y, dx, dy, body, neck;
  std::int32_t vc, bc, nc;
};

static_assert(sizeof(DrawInfo) == 24, "the viewer reads 24-byte drawing records");
static_assert(sizeof(ObjInfo) == 40, "the viewer reads 40-byte object records");

constexpr int kDrawBatchRecords = 51;  // 50 drawings and the terminator
constexpr int kObjectRecords = 23;     // 22 players and the ball, or fewer and the terminator

// Message types: 10 n + s + 3 objects, + 4 drawings, + 5 view notice, for uniform number n
// and side offset s (0 left, 1000 right); s + 124 drawings "as number 12".
constexpr long kRightSideTypeOffset = 1000;
constexpr long kObjectsTypeBase = 3;
constexpr long kDrawingsTypeBase = 4;
constexpr long kViewNoticeTypeBase = 5;
constexpr long kSpecialDrawingsType = 124;

constexpr long ObjectsMessageType(int number, long side) {
  return 10L * number + side + kObjectsTypeBase;
}
constexpr long DrawingsMessageType(int number, long side) {
  return 10L * number + side + kDrawingsTypeBase;
}
constexpr long ViewNoticeMessageType(int number, long side) {
  return 10L * number + side + kViewNoticeTypeBase;
}
