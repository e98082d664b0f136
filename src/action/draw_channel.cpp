// The debugging viewer's channel: drawings batched in the behaviour and flushed onto the
// timer's message queue, the view notice, and the per-decision snapshot of the objects.
#include <algorithm>

#include "action/base_behaviour.h"
#include "config/client_params.h"
#include "runtime/external_timer.h"
#include "world/base_model.h"
#include "world/player_object.h"

namespace {

// The last entry of the table is kept for the terminator.
constexpr int kBatchDrawings = kDrawBatchRecords - 1;

// A record of type alone: a clear, or the end of a batch.
DrawInfo bare(MyDrawType type) {
  DrawInfo record{};
  record.type = type;
  return record;
}

// The pending count as a safe index, whatever was left in it.
int pending_drawings(const BaseBehaviour &behaviour) {
  return std::clamp(behaviour.NoDraw, 0, kBatchDrawings);
}

void append(BaseBehaviour &behaviour, const DrawInfo &record) {
  // A count left at or past the full mark is flushed before anything is written past it.
  if (behaviour.NoDraw < 0 || behaviour.NoDraw >= kBatchDrawings) behaviour.DrawFlush();
  behaviour.DrawTable[behaviour.NoDraw++] = record;
  if (behaviour.NoDraw == kBatchDrawings) behaviour.DrawFlush();
}

// Terminates the pending batch and sends it as type; the batch is emptied even when the
// send fails, so a dead queue never stalls the drawing code.
int flush(BaseBehaviour &behaviour, long type) {
  int count = pending_drawings(behaviour);
  behaviour.DrawTable[count++] = bare(DRAW_none);
  MessageStruct message;
  message.mtype = type;
  std::copy_n(behaviour.DrawTable, count, message.DRW);
  behaviour.NoDraw = 0;
  return SendMessage(message, count * static_cast<int>(sizeof(DrawInfo)));
}

// Fills records up to the table's size and no further.
class ObjectTableWriter {
 public:
  explicit ObjectTableWriter(ObjInfo *table) : table_(table) {}

  bool full() const { return count_ >= kObjectRecords; }
  int count() const { return count_; }
  void add(const ObjInfo &record) {
    if (!full()) table_[count_++] = record;
  }

 private:
  ObjInfo *table_;
  int count_ = 0;
};

ObjInfo player_record(const BaseBehaviour &behaviour, const PlayerObject *player, MyObjType type) {
  ObjInfo record{};
  record.type = type;
  const Vector pos = behaviour.PlayerAbsolutePosition(player);
  record.x = pos.x;
  record.y = pos.y;
  if (behaviour.PlayerVelocityValid(player)) {
    const Vector vel = behaviour.PlayerAbsoluteVelocity(player);
    record.dx = vel.x;
    record.dy = vel.y;
    record.vc = 1;
  }
  if (behaviour.PlayerBodyAngleValid(player)) {
    record.body = behaviour.PlayerAbsoluteBodyAngle(player);
    record.bc = 1;
  }
  if (behaviour.PlayerNeckAngleValid(player)) {
    record.neck = behaviour.PlayerAbsoluteNeckAngle(player);
    record.nc = 1;
  }
  return record;
}

void add_players(const BaseBehaviour &behaviour, PlayerObject *const *list, int first, int count,
                 MyObjType type, ObjectTableWriter &table) {
  for (int i = first; i < count && !table.full(); ++i) {
    if (behaviour.PlayerPositionValid(list[i])) table.add(player_record(behaviour, list[i], type));
  }
}

}  // namespace

void BaseBehaviour::DrawLine(float x1, float y1, float x2, float y2, int color) {
  append(*this, DrawInfo{DRAW_line, x1, y1, x2 - x1, y2 - y1, color});
}

void BaseBehaviour::DrawLine(Vector p1, Vector p2, int color) {
  DrawLine(p1.x, p1.y, p2.x, p2.y, color);
}

void BaseBehaviour::DrawEllipse(float x, float y, float dx, float dy, int color) {
  append(*this, DrawInfo{DRAW_ellipse, x, y, dx, dy, color});
}

void BaseBehaviour::DrawEllipse(Vector p, float r, int color) {
  DrawEllipse(p.x, p.y, r, r, color);
}

void BaseBehaviour::DrawEllipse(Vector p, Vector d, int color) {
  DrawEllipse(p.x, p.y, d.x, d.y, color);
}

void BaseBehaviour::DrawClear() { append(*this, bare(DRAW_clear)); }

int BaseBehaviour::DrawFlush() { return flush(*this, DrawingsMessageType(MyNumber(), DrawSide)); }

int BaseBehaviour::DrawFlushSpecial() { return flush(*this, kSpecialDrawingsType + DrawSide); }

int BaseBehaviour::DrawMyView() {
  MessageStruct message;
  message.mtype = ViewNoticeMessageType(MyNumber(), DrawSide);
  message.payload[0] = 0;  // the viewer reads only the type
  return SendMessage(message, 1);
}

int BaseBehaviour::FillObjInfoTable(ObjInfo *OPtr) const {
  ObjectTableWriter table(OPtr);

  if (MyConf()) {
    ObjInfo me{};
    me.type = OT_player;
    me.x = MyX();
    me.y = MyY();
    me.body = MyBodyAng();
    me.bc = 1;
    me.neck = MyNeckGlobalAng();
    me.nc = 1;
    if (MyVelConf()) {
      const Vector vel = MyVel();
      me.dx = vel.x;
      me.dy = vel.y;
      me.vc = 1;
    }
    table.add(me);
  }

  if (BallPositionValid()) {
    ObjInfo ball{};
    ball.type = OT_ball;
    const Vector pos = BallAbsolutePosition();
    ball.x = pos.x;
    ball.y = pos.y;
    if (BallVelocityValid()) {
      const Vector vel = BallAbsoluteVelocity();
      ball.dx = vel.x;
      ball.dy = vel.y;
      ball.vc = 1;
    }
    table.add(ball);
  }

  // The first teammate is this player, already sent from its self state.
  add_players(*this, TeammatePointers(), 1, NumTeammates(), OT_teammate, table);
  add_players(*this, OpponentPointers(), 0, NumOpponents(), OT_opponent, table);
  add_players(*this, TeamlessPlayerPointers(), 0, NumTeamlessPlayers(), OT_teamless, table);

  ObjInfo end{};
  end.type = OT_none;
  table.add(end);  // only when there is room
  return table.count();
}

int BaseBehaviour::SendObjectInfo() {
  if (!CP_external_timer) return 0;  // no table built every decision for nobody
  MessageStruct message;
  message.mtype = ObjectsMessageType(MyNumber(), DrawSide);
  const int count = FillObjInfoTable(message.OBJ);
  return SendMessage(message, count * static_cast<int>(sizeof(ObjInfo)));
}
