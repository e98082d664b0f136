#pragma once

#include <cstddef>
#include <optional>

#include "runtime/draw_records.h"

// What a message type on the timer's queue says about its sender and its payload.

namespace viewer {

enum class Side { kLeft, kRight };

enum class Kind {
  kObjects,     // the sender's object snapshot: it starts the sender's next frame
  kDrawings,    // a drawing batch of the sender's current frame
  kViewNotice,  // a bare notice without contents
  kSpecial,     // a drawing batch sent "as number 12", outside any player's frames
};

struct Sender {
  int number = 0;  // 1 to 11; 12 for the special batches
  Side side = Side::kLeft;

  bool operator==(const Sender &other) const {
    return number == other.number && side == other.side;
  }
  bool operator<(const Sender &other) const {
    return side != other.side ? side < other.side : number < other.number;
  }
};

struct MessageKey {
  Sender sender;
  Kind kind = Kind::kObjects;
};

// The number the special batches are sent as.
constexpr int kSpecialNumber = 12;

// The sender and kind of a message type; nothing for a type no player sends (the
// timer's process-id announcement among them).
std::optional<MessageKey> DecodeType(long mtype);

// The size of one payload record of a kind; 0 when the payload has no records.
std::size_t RecordBytes(Kind kind);

char SideLetter(Side side);

}  // namespace viewer
