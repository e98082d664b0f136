// The debugging viewer's channel: record layouts as the viewer reads them off the queue,
// the message types, batching and flushing, and the snapshot of the believed objects.
#include <gtest/gtest.h>
#include <sys/msg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "action/behaviour_fixture.h"
#include "config/client_params.h"
#include "runtime/external_timer.h"
#include "support/error_capture.h"
#include "support/private_queue.h"

namespace {

// One message as the viewer would take it off the queue.
struct Received {
  long type = 0;
  std::vector<unsigned char> bytes;

  // Reads a value at a byte offset, copying it because the buffer promises no alignment for T.
  // Past the end it records a failure and gives a zero value, since EXPECT alone would not stop
  // the read.
  template <typename T>
  T at(std::size_t offset) const {
    T value{};
    EXPECT_LE(offset + sizeof value, bytes.size());
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, &bytes[offset], sizeof value);
    return value;
  }
  // Copies the payload into an array of Record, which must be plain memory for that to be valid.
  // The size has to divide evenly; otherwise the check fails and the trailing part is dropped.
  template <typename Record>
  std::vector<Record> records() const {
    EXPECT_EQ(bytes.size() % sizeof(Record), 0u);
    std::vector<Record> out(bytes.size() / sizeof(Record));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Record));
    return out;
  }
};

// A behaviour on a private queue of its own, with the external timer on.
class DrawChannelTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on without
    // a queue.
    ASSERT_GE(queue_.id(), 0) << "no message queue could be created";
  }

  std::optional<Received> Next() {
    MessageStruct got;
    // Counts payload bytes alone, without the message type. A negative result becomes an empty
    // optional, which the tests use to show that no further message was sent.
    const ssize_t n = queue_.Next(got);
    if (n < 0) return std::nullopt;
    return Received{got.mtype, std::vector<unsigned char>(got.payload, got.payload + n)};
  }

  // A behaviour made for a player on the given side and number, as the player makes its
  // behaviours after the handshake; the player owns it.
  BaseBehaviour &BehaviourOf(char side, Unum number) {
    player().MySide = side;
    player().MyNumber = number;
    auto *made = new ScriptedBehaviour(&player());
    made->SetActiveModel(0);
    return *made;
  }

  PrivateQueue queue_;
};

void expect_drawing(const DrawInfo &got, const DrawInfo &want, const std::string &what) {
  EXPECT_EQ(got.type, want.type) << what;
  EXPECT_FLOAT_EQ(got.x, want.x) << what;
  EXPECT_FLOAT_EQ(got.y, want.y) << what;
  EXPECT_FLOAT_EQ(got.dx, want.dx) << what;
  EXPECT_FLOAT_EQ(got.dy, want.dy) << what;
  EXPECT_EQ(got.color, want.color) << what;
}

void expect_drawings(const std::vector<DrawInfo> &got, const std::vector<DrawInfo> &want) {
  // Stops before the loop when the sizes differ, as both vectors are read with one index. It
  // leaves just this helper; the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    expect_drawing(got[i], want[i], "record " + std::to_string(i));
}

// Flags first: fields whose flag is 0 carry no meaning and are not compared.
void expect_object(const ObjInfo &got, const ObjInfo &want, const std::string &what) {
  EXPECT_EQ(got.type, want.type) << what;
  EXPECT_EQ(got.vc, want.vc) << what;
  EXPECT_EQ(got.bc, want.bc) << what;
  EXPECT_EQ(got.nc, want.nc) << what;
  if (want.type == OT_none) return;
  EXPECT_NEAR(got.x, want.x, kTol) << what;
  EXPECT_NEAR(got.y, want.y, kTol) << what;
  if (want.vc) {
    EXPECT_NEAR(got.dx, want.dx, kTol) << what;
    EXPECT_NEAR(got.dy, want.dy, kTol) << what;
  }
  if (want.bc) {
    EXPECT_NEAR(got.body, want.body, kTol) << what;
  }
  if (want.nc) {
    EXPECT_NEAR(got.neck, want.neck, kTol) << what;
  }
}

void expect_objects(const ObjInfo *got, int count, const std::vector<ObjInfo> &want) {
  ASSERT_EQ(count, static_cast<int>(want.size()));
  for (int i = 0; i < count; ++i) expect_object(got[i], want[i], "record " + std::to_string(i));
}

constexpr DrawInfo kEnd{DRAW_none, 0, 0, 0, 0, 0};
constexpr ObjInfo kNoObject{OT_none, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The records travel as raw memory, so reordering a field, widening one or adding padding would
// change what the viewer reads without a compile error. Six and ten fields of 4 bytes give 24 and
// 40.
TEST(DrawRecordLayout, FieldsSitWhereTheViewerReadsThem) {
  struct Field {
    const char *name;
    std::size_t offset;
    std::size_t expected;
  };
  const Field fields[] = {
      {"DrawInfo.type", offsetof(DrawInfo, type), 0},
      {"DrawInfo.x", offsetof(DrawInfo, x), 4},
      {"DrawInfo.y", offsetof(DrawInfo, y), 8},
      {"DrawInfo.dx", offsetof(DrawInfo, dx), 12},
      {"DrawInfo.dy", offsetof(DrawInfo, dy), 16},
      {"DrawInfo.color", offsetof(DrawInfo, color), 20},
      {"ObjInfo.type", offsetof(ObjInfo, type), 0},
      {"ObjInfo.x", offsetof(ObjInfo, x), 4},
      {"ObjInfo.y", offsetof(ObjInfo, y), 8},
      {"ObjInfo.dx", offsetof(ObjInfo, dx), 12},
      {"ObjInfo.dy", offsetof(ObjInfo, dy), 16},
      {"ObjInfo.body", offsetof(ObjInfo, body), 20},
      {"ObjInfo.neck", offsetof(ObjInfo, neck), 24},
      {"ObjInfo.vc", offsetof(ObjInfo, vc), 28},
      {"ObjInfo.bc", offsetof(ObjInfo, bc), 32},
      {"ObjInfo.nc", offsetof(ObjInfo, nc), 36},
  };
  for (const Field &field : fields) EXPECT_EQ(field.offset, field.expected) << field.name;
  EXPECT_EQ(sizeof(DrawInfo), 24u);
  EXPECT_EQ(sizeof(ObjInfo), 40u);
  // 1224 is 51 * 24, fifty drawings and a terminator; 920 is 23 * 40, room for the player, the
  // ball, ten teammates and eleven opponents.
  EXPECT_EQ(sizeof(MessageStruct::DRW), 1224u);
  EXPECT_EQ(sizeof(MessageStruct::OBJ), 920u);
}

// Reads by byte offset and plain numbers instead of through DrawInfo and ObjInfo, so a changed
// declaration cannot shift the sender and the expectation together.
TEST_F(DrawChannelTest, RecordsReachTheQueueAsRawNativeMemory) {
  behaviour().DrawLine(1.5f, -2, 4, 6, 9);
  EXPECT_EQ(behaviour().DrawFlush(), 0);
  const auto drawing = Next();
  ASSERT_TRUE(drawing);
  EXPECT_EQ(drawing->type, 24);  // number 2 on the left: 10 * 2 + 4
  ASSERT_EQ(drawing->bytes.size(), 48u);
  EXPECT_EQ(drawing->at<std::int32_t>(0), 3);  // a line
  EXPECT_EQ(drawing->at<float>(4), 1.5f);
  EXPECT_EQ(drawing->at<float>(8), -2.0f);
  EXPECT_EQ(drawing->at<float>(12), 2.5f);  // 4 - 1.5
  EXPECT_EQ(drawing->at<float>(16), 8.0f);  // 6 - -2
  EXPECT_EQ(drawing->at<std::int32_t>(20), 9);
  EXPECT_EQ(drawing->at<std::int32_t>(24), 0);  // the terminator

  Localise(Vector(10, -5), 30, 20);
  model().SetMyVel(Vector(0.5f, -0.25f), player().CurrentTime);
  EXPECT_EQ(behaviour().SendObjectInfo(), 0);
  const auto objects = Next();
  ASSERT_TRUE(objects);
  // 10 * 2 + 3: object tables add 3 where drawings add 4.
  EXPECT_EQ(objects->type, 23);
  ASSERT_EQ(objects->bytes.size(), 80u);  // the player itself and the terminator
  // Offsets run on through both 40-byte records, so offset 40 is the type of the second one.
  struct IntField {
    std::size_t offset;
    std::int32_t value;
  };
  // type, vc, bc, nc of the player, then the terminator's type
  for (const IntField &f : {IntField{0, 2}, {28, 1}, {32, 1}, {36, 1}, {40, 0}})
    EXPECT_EQ(objects->at<std::int32_t>(f.offset), f.value) << f.offset;
  // The neck goes out as a global angle: body 30 and a neck 20 from it give 50.
  struct FloatField {
    std::size_t offset;
    float value;
  };
  // x, y, dx, dy, body, neck
  for (const FloatField &f :
       {FloatField{4, 10}, {8, -5}, {12, 0.5f}, {16, -0.25f}, {20, 30}, {24, 50}})
    EXPECT_FLOAT_EQ(objects->at<float>(f.offset), f.value) << f.offset;
  EXPECT_FALSE(Next());
}

TEST_F(DrawChannelTest, MessageTypesCarryTheNumberAndTheSide) {
  struct Case {
    char side;
    Unum number;
    long objects, drawings, view, special;
  };
  // On the left a type is ten times the number plus 3, 4 or 5 for objects, drawings and the view.
  // The right side adds 1000, so r 11 sends drawings as 1000 + 10 * 11 + 4 = 1114. The special
  // type leaves the number out: 7 and 11 on the right both give 1124.
  const Case cases[] = {
      {'l', 7, 73, 74, 75, 124},
      {'r', 7, 1073, 1074, 1075, 1124},
      {'r', 11, 1113, 1114, 1115, 1124},
  };
  for (const Case &c : cases) {
    const std::string what = std::string(1, c.side) + std::to_string(c.number);
    BaseBehaviour &sender = BehaviourOf(c.side, c.number);
    EXPECT_EQ(sender.SendObjectInfo(), 0) << what;
    EXPECT_EQ(sender.DrawFlush(), 0) << what;
    EXPECT_EQ(sender.DrawMyView(), 0) << what;
    EXPECT_EQ(sender.DrawFlushSpecial(), 0) << what;
    // The type and payload size of each, in order of sending; nothing is known, so the
    // object table is just its terminator.
    const std::pair<long, std::size_t> expected[] = {
        {c.objects, 40}, {c.drawings, 24}, {c.view, 1}, {c.special, 24}};
    for (const auto &[type, size] : expected) {
      const auto got = Next();
      ASSERT_TRUE(got) << what << " " << type;
      EXPECT_EQ(got->type, type) << what;
      EXPECT_EQ(got->bytes.size(), size) << what << " " << type;
    }
    EXPECT_FALSE(Next()) << what;
  }
}

// The fiftieth record triggers the send within DrawLine itself, with no flush call, and the count
// returns to 0. The colour i marks each line, so a lost or swapped record shows up.
TEST_F(DrawChannelTest, FiftyDrawingsGoOutAtOnceAndTheNextStartsANewBatch) {
  std::vector<DrawInfo> want;
  for (int i = 0; i < 50; ++i) {
    behaviour().DrawLine(i, 0, i, 1, i);
    want.push_back({DRAW_line, static_cast<float>(i), 0, 0, 1, i});
  }
  want.push_back(kEnd);
  EXPECT_EQ(behaviour().NoDraw, 0);
  const auto full = Next();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->type, 24);
  EXPECT_EQ(full->bytes.size(), 51u * 24u);
  expect_drawings(full->records<DrawInfo>(), want);
  EXPECT_FALSE(Next());

  // The next line opens a new batch as its first record and waits there; the fifty already sent
  // must not appear again in what the flush delivers.
  behaviour().DrawLine(50, 0, 50, 1, 50);
  EXPECT_EQ(behaviour().NoDraw, 1);
  EXPECT_FALSE(Next());
  behaviour().DrawFlush();
  const auto rest = Next();
  ASSERT_TRUE(rest);
  expect_drawings(rest->records<DrawInfo>(), {{DRAW_line, 50, 0, 0, 1, 50}, kEnd});
}

// Ellipses store centre and radii as given, a single radius filling both. A line stores its start
// and the offset to its end, so (1, 1) to (-2, 5) becomes (-3, 4). DrawClear takes a place in the
// batch like the other records, in call order.
TEST_F(DrawChannelTest, EveryFormAppendsItsRecordAndAFlushEndsTheBatch) {
  behaviour().DrawClear();
  behaviour().DrawEllipse(1, 2, 3, 4, 5);
  behaviour().DrawEllipse(Vector(-1, -2), 2.5f, 6);
  behaviour().DrawEllipse(Vector(3, 3), Vector(0.5f, 1.5f), 7);
  behaviour().DrawLine(Vector(1, 1), Vector(-2, 5), 8);
  EXPECT_EQ(behaviour().NoDraw, 5);
  EXPECT_FALSE(Next());  // nothing before the flush

  // Sends and empties the same batch that DrawFlush would; the difference is the message type.
  EXPECT_EQ(behaviour().DrawFlushSpecial(), 0);
  const auto batch = Next();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->type, 124);
  expect_drawings(batch->records<DrawInfo>(), {{DRAW_clear, 0, 0, 0, 0, 0},
                                               {DRAW_ellipse, 1, 2, 3, 4, 5},
                                               {DRAW_ellipse, -1, -2, 2.5f, 2.5f, 6},
                                               {DRAW_ellipse, 3, 3, 0.5f, 1.5f, 7},
                                               {DRAW_line, 1, 1, -3, 4, 8},
                                               kEnd});
  EXPECT_EQ(behaviour().NoDraw, 0);

  // An empty batch is a lone terminator.
  EXPECT_EQ(behaviour().DrawFlush(), 0);
  const auto empty = Next();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type, 24);
  EXPECT_EQ(empty->bytes.size(), 24u);
  expect_drawings(empty->records<DrawInfo>(), {kEnd});
}

// Switching the timer off must not let the batch grow: the fiftieth line still resets the count
// though nothing is sent, and the flushes return 0 just as after a successful send.
TEST_F(DrawChannelTest, WithTheTimerOffNothingIsSentAndBatchesStillEmpty) {
  CP_external_timer = 0;
  MsgID = -1;  // a send would fail loudly
  ErrorCapture errors;
  Localise(Vector(1, 1), 0);
  for (int i = 0; i < 50; ++i) behaviour().DrawLine(0, 0, 1, 1, 0);
  EXPECT_EQ(behaviour().NoDraw, 0);
  behaviour().DrawClear();
  EXPECT_EQ(behaviour().DrawFlush(), 0);
  EXPECT_EQ(behaviour().NoDraw, 0);
  behaviour().DrawClear();
  EXPECT_EQ(behaviour().DrawFlushSpecial(), 0);
  EXPECT_EQ(behaviour().NoDraw, 0);
  EXPECT_EQ(behaviour().DrawMyView(), 0);
  EXPECT_EQ(behaviour().SendObjectInfo(), 0);
  EXPECT_TRUE(errors.reports().empty());
  MsgID = queue_.id();
  EXPECT_FALSE(Next());
}

// Emptying the batch even when the send fails keeps it bounded; otherwise the count would stay at
// 50 and the next drawing would have no place. The drawings of a failed batch are dropped, not
// kept for another try.
TEST_F(DrawChannelTest, AFailedSendStillEmptiesTheBatch) {
  queue_.Remove();  // the viewer's queue is gone
  ErrorCapture errors;
  behaviour().DrawClear();
  EXPECT_EQ(behaviour().DrawFlush(), -1);
  EXPECT_EQ(behaviour().NoDraw, 0);
  for (int i = 0; i < 120; ++i) {
    behaviour().DrawLine(0, 0, 1, 1, 0);
    // Fatal, so that the loop does not go on drawing into a table that is already full.
    ASSERT_LT(behaviour().NoDraw, 50) << i;
  }
  EXPECT_EQ(behaviour().NoDraw, 20);  // 120 = 2 * 50 + 20
  EXPECT_EQ(behaviour().DrawMyView(), -1);
  EXPECT_EQ(behaviour().SendObjectInfo(), -1);
  EXPECT_EQ(errors.reports().size(), 5u);  // the flush, two full batches, the notice, the objects
}

// NoDraw can be set from outside, so both DrawLine and the flush have to cope with a bad value.
// For the forced batch just the record count and the terminator are checked, because the slots
// behind an invented count hold leftovers.
TEST_F(DrawChannelTest, APendingCountOutOfRangeNeverIndexesPastTheTable) {
  struct Case {
    int pending;
    std::size_t flushed_records;  // by the flush that the count forces
  };
  // A count past the table is taken as a full batch, a negative one as an empty batch.
  const Case cases[] = {{50, 51}, {51, 51}, {1000, 51}, {-3, 1}};
  for (const Case &c : cases) {
    behaviour().NoDraw = c.pending;
    behaviour().DrawLine(0, 0, 2, 2, 3);
    // The drawing that met the bad count is not lost: the forced flush comes first, and the line
    // then becomes the first record of the new batch.
    EXPECT_EQ(behaviour().NoDraw, 1) << c.pending;
    const auto forced = Next();
    ASSERT_TRUE(forced) << c.pending;
    const auto records = forced->records<DrawInfo>();
    ASSERT_EQ(records.size(), c.flushed_records) << c.pending;
    EXPECT_EQ(records.back().type, DRAW_none) << c.pending;
    behaviour().DrawFlush();
    const auto line = Next();
    ASSERT_TRUE(line) << c.pending;
    expect_drawings(line->records<DrawInfo>(), {{DRAW_line, 0, 0, 2, 2, 3}, kEnd});

    // The same count again, this time met by the flush directly instead of by a drawing.
    behaviour().NoDraw = c.pending;
    behaviour().DrawFlush();
    EXPECT_EQ(behaviour().NoDraw, 0) << c.pending;
    const auto flushed = Next();
    ASSERT_TRUE(flushed) << c.pending;
    EXPECT_EQ(flushed->records<DrawInfo>().size(), c.flushed_records) << c.pending;
  }
}

// --- The object snapshot ---

TEST_F(DrawChannelTest, OwnPlayerAndBallCarryVelocityOnlyWhenKnown) {
  struct Case {
    const char *name;
    bool my_vel_known, ball_vel_known;
  };
  const Case cases[] = {
      {"both moving", true, true}, {"neither known", false, false}, {"only mine", true, false}};
  for (const Case &c : cases) {
    Localise(Vector(10, -5), 30, 20);  // neck 30 + 20
    // When unknown, the velocity confidence is cleared outright, since the cases share one model
    // and the first of them sets a known velocity.
    if (c.my_vel_known)
      model().SetMyVel(Vector(0.4f, -0.2f), player().CurrentTime);
    else
      model().vel_conf = 0;
    // The ball is given a velocity even when its confidence is 0; the flag alone has to tell the
    // reader to ignore it.
    PlaceBall(Vector(1, 2), 1, Vector(0.5f, 0.25f), c.ball_vel_known ? 1 : 0);

    ErrorCapture errors;  // unknown estimates are not asked for
    ObjInfo table[kObjectRecords] = {};
    // The count includes the terminator, so player, ball and end make 3.
    const int count = behaviour().FillObjInfoTable(table);
    const int vc = c.my_vel_known ? 1 : 0;
    const int ball_vc = c.ball_vel_known ? 1 : 0;
    SCOPED_TRACE(c.name);
    expect_objects(table, count,
                   {{OT_player, 10, -5, 0.4f, -0.2f, 30, 50, vc, 1, 1},
                    {OT_ball, 1, 2, 0.5f, 0.25f, 0, 0, ball_vc, 0, 0},
                    kNoObject});
    EXPECT_TRUE(errors.reports().empty()) << errors.reports().front();
  }
}

// The order is the player itself, then teammates, opponents and players of unknown side. The
// player's own entry in the teammates' list must not come out a second time, and number 9, with
// confidence 0, is left out. Opponent 8 precedes 3 because it was taken first; the number does not
// set the order.
TEST_F(DrawChannelTest, PlayersFollowInListOrderWithTheirFlags) {
  Localise(Vector(0, 0), 90);  // also the own entry of the teammates' list
  model().vel_conf = 0;
  PlayerObject &mate = Take('l', 5, Vector(-10, 3));
  mate.gbang = 45;
  mate.gbaconf = 1;
  mate.gvel = Vector(0.1f, 0.2f);
  mate.gvconf = 1;
  Take('l', 9, Vector(-20, -3), 0);                    // lost
  PlayerObject &eight = Take('r', 8, Vector(20, 10));  // taken before number 3
  eight.gnang = -90;
  eight.gnaconf = 1;
  Take('r', 3, Vector(15, -7));
  PlayerObject &unknown = Take('?', 0, Vector(30, 30));
  unknown.gbang = 180;
  unknown.gbaconf = 1;
  unknown.gnang = 170;
  unknown.gnaconf = 1;

  ObjInfo table[kObjectRecords] = {};
  expect_objects(table, behaviour().FillObjInfoTable(table),
                 {{OT_player, 0, 0, 0, 0, 90, 90, 0, 1, 1},
                  {OT_teammate, -10, 3, 0.1f, 0.2f, 45, 0, 1, 1, 0},
                  {OT_opponent, 20, 10, 0, 0, 0, -90, 0, 0, 1},
                  {OT_opponent, 15, -7, 0, 0, 0, 0, 0, 0, 0},
                  {OT_teamless, 30, 30, 0, 0, 180, 170, 0, 1, 1},
                  kNoObject});
}

// One player, one ball and 20 others make 22 objects, which leaves the 23rd slot for the
// terminator. An eleventh opponent takes that slot, so the count stays 23 but the last record is
// now an object.
TEST_F(DrawChannelTest, TheTableEndsWithATerminatorOnlyWhenThereIsRoom) {
  struct Case {
    const char *name;
    bool localised, ball;
    int mates, opponents, extra_teamless;
    int count;
    bool terminated;
  };
  const Case cases[] = {
      {"nothing known", false, false, 0, 0, 0, 1, true},
      {"22 objects", true, true, 10, 10, 0, 23, true},
      {"everybody", true, true, 10, 11, 0, 23, false},
      // Lists that name more valid players than the table holds.
      {"more than the table", true, true, 10, 11, 3, 23, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Players taken in one case would stay in the model, so each case starts with a new player and
    // repeats the needed setup on it.
    player_ = std::make_unique<TestPlayer>();
    player().Join("(init l 2 play_on)");
    AtCycle(10);
    player().behaviour->SetActiveModel(0);
    if (c.localised) Localise(Vector(0, 0), 0);
    if (c.ball) PlaceBall(Vector(5, 5));
    const Unum mates[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // all but the player, number 2
    for (int i = 0; i < c.mates; ++i) Take('l', mates[i], Vector(-mates[i], 0));
    for (Unum n = 1; n <= c.opponents; ++n) Take('r', n, Vector(n, 0));
    // Enters opponents already in the model a second time, as players without a team. The lists
    // then name 1 + 1 + 10 + 11 + 3 = 26 valid entries, and the fill has to stop at 23.
    for (int i = 0; i < c.extra_teamless; ++i)
      model().TeamlessPlayers[model().num_teamless_players++] = model().TheirPlayers[i];

    // Two guard records past the table catch a write beyond it.
    ObjInfo table[kObjectRecords + 2] = {};
    table[kObjectRecords].type = table[kObjectRecords + 1].type = static_cast<MyObjType>(99);
    const int count = behaviour().FillObjInfoTable(table);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(table[count - 1].type == OT_none, c.terminated);
    EXPECT_EQ(table[kObjectRecords].type, 99);
    EXPECT_EQ(table[kObjectRecords + 1].type, 99);

    EXPECT_EQ(behaviour().SendObjectInfo(), 0);
    const auto sent = Next();
    ASSERT_TRUE(sent);
    // Just the filled part is sent: 40 bytes when nothing is known, 23 * 40 = 920 when the table
    // is full.
    EXPECT_EQ(sent->bytes.size(), static_cast<std::size_t>(c.count) * 40u);
  }
}

}  // namespace
