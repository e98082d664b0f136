/*
 * Splits a queue message type by arithmetic into side, player number and kind, and gives the
 * record size by which a payload of each kind is measured. Nothing here keeps state.
 */
#include "viewer/message_type.h"

namespace viewer {

namespace {

constexpr long kTypesPerNumber = 10;
constexpr int kLastPlayerNumber = 11;

std::optional<Kind> player_kind(long base) {
  switch (base) {
    case kObjectsTypeBase: return Kind::kObjects;
    case kDrawingsTypeBase: return Kind::kDrawings;
    case kViewNoticeTypeBase: return Kind::kViewNotice;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<MessageKey> DecodeType(long mtype) {
  if (mtype < 0 || mtype >= 2 * kRightSideTypeOffset) return std::nullopt;
  const Side side = mtype >= kRightSideTypeOffset ? Side::kRight : Side::kLeft;
  const long own = mtype % kRightSideTypeOffset;
  if (own == kSpecialDrawingsType) return MessageKey{{kSpecialNumber, side}, Kind::kSpecial};
  // The last digit picks the kind and the digits before it the number: 113 gives number 11 and
  // base 3. Types below 10 give number 0, which the range check below turns away.
  const long number = own / kTypesPerNumber;
  const std::optional<Kind> kind = player_kind(own % kTypesPerNumber);
  if (!kind || number < 1 || number > kLastPlayerNumber) return std::nullopt;
  return MessageKey{{static_cast<int>(number), side}, *kind};
}

std::size_t RecordBytes(Kind kind) {
  switch (kind) {
    case Kind::kObjects: return sizeof(ObjInfo);
    case Kind::kDrawings:
    case Kind::kSpecial: return sizeof(DrawInfo);
    case Kind::kViewNotice: return 0;
  }
  return 0;
}

char SideLetter(Side side) { return side == Side::kLeft ? 'l' : 'r'; }

}  // namespace viewer
