// Message types back to their senders, and the payloads the viewer refuses.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/viewer_payloads.h"
#include "viewer/message_type.h"
#include "viewer/viewer.h"

namespace {

using viewer::DecodeType;
using viewer::Kind;
using viewer::MessageKey;
using viewer::Side;
using viewer_test::BatchEnd;
using viewer_test::Line;
using viewer_test::Payload;
using viewer_test::TableEnd;

// The type number carries everything: 1000 is added for the right side, the tens give the player's
// number and the last digit the kind, 3 for objects, 4 for drawings and 5 for a view notice. So
// 1074 is 74 on the right: number 7, drawings.
struct TypeCase {
  long mtype;
  int number;
  Side side;
  Kind kind;
};

// Numbers 1, 7 and 11 cover both ends and the middle of the range with all three kinds on both
// sides. Number 12 has just one type a side, 124 and 1124, and its digit 4 means a special batch
// instead of drawings.
TEST(DecodeType, FindsTheSenderAndKindOfEveryPlayerType) {
  const TypeCase cases[] = {
      {13, 1, Side::kLeft, Kind::kObjects},      {14, 1, Side::kLeft, Kind::kDrawings},
      {15, 1, Side::kLeft, Kind::kViewNotice},   {1013, 1, Side::kRight, Kind::kObjects},
      {1014, 1, Side::kRight, Kind::kDrawings},  {1015, 1, Side::kRight, Kind::kViewNotice},
      {73, 7, Side::kLeft, Kind::kObjects},      {74, 7, Side::kLeft, Kind::kDrawings},
      {75, 7, Side::kLeft, Kind::kViewNotice},   {1073, 7, Side::kRight, Kind::kObjects},
      {1074, 7, Side::kRight, Kind::kDrawings},  {1075, 7, Side::kRight, Kind::kViewNotice},
      {113, 11, Side::kLeft, Kind::kObjects},    {114, 11, Side::kLeft, Kind::kDrawings},
      {115, 11, Side::kLeft, Kind::kViewNotice}, {1113, 11, Side::kRight, Kind::kObjects},
      {1114, 11, Side::kRight, Kind::kDrawings}, {1115, 11, Side::kRight, Kind::kViewNotice},
      {124, 12, Side::kLeft, Kind::kSpecial},    {1124, 12, Side::kRight, Kind::kSpecial},
  };
  for (const TypeCase &c : cases) {
    // The expectations below do not name their row, so the trace puts the type into a failure's
    // text.
    SCOPED_TRACE(c.mtype);
    const std::optional<MessageKey> key = DecodeType(c.mtype);
    // Ends the test before an empty optional is dereferenced; the rows after it are then not
    // tried.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->sender.number, c.number);
    EXPECT_EQ(key->sender.side, c.side);
    EXPECT_EQ(key->kind, c.kind);
  }
}

// Every row breaks one part of the scheme. 1134 is 134 on the right, number 13. The negative types
// make sure a sign is not dropped on the way: -73 must not come out as player 7's objects.
TEST(DecodeType, FindsNoSenderForTypesNoPlayerSends) {
  // 2 the timer's announcement; 3..5 and 1003 number 0; 12, 16, 70, 79 kinds 2, 6, 0, 9;
  // 123 and 125 number 12 other than its batch; 133 number 13; 2013 and up past both sides.
  for (const long mtype :
       {0L,  1L,   2L,   3L,    5L,   1000L, 1002L, 1003L, 12L,   16L,  70L,
        79L, 123L, 125L, 1123L, 133L, 1134L, 1999L, 2013L, 2124L, -73L, -1073L}) {
    SCOPED_TRACE(mtype);
    EXPECT_FALSE(DecodeType(mtype).has_value());
  }
}

// One payload by type and length. Its contents are zeros throughout, so a refusal can only come
// from these two values.
struct RefusalCase {
  long mtype;
  std::size_t bytes;
  const char *line;  // the log's line; nullptr when the payload is taken
};

// The rows sit on both sides of each limit: 23 objects of 40 bytes are 920 and 51 drawings of 24
// bytes are 1224, both taken. 960 and 1248 are whole numbers of records too, so only the count can
// refuse them. Type 1123 with 40 bytes would be one whole object record, yet it is refused for its
// type.
TEST(ViewerReceive, RefusesPayloadsThatAreNoWholeNumberOfRecordsAndTypesOfNoSender) {
  const RefusalCase cases[] = {
      {73, 39, "refused type 73, 39 bytes: not a whole number of 40-byte records\n"},
      {1073, 41, "refused type 1073, 41 bytes: not a whole number of 40-byte records\n"},
      {74, 25, "refused type 74, 25 bytes: not a whole number of 24-byte records\n"},
      {1124, 23, "refused type 1124, 23 bytes: not a whole number of 24-byte records\n"},
      // 24 objects (960 bytes) and 52 drawings (1248 bytes) are more than a message holds.
      {113, 960, "refused type 113, 960 bytes: more than 23 records\n"},
      {124, 1248, "refused type 124, 1248 bytes: more than 51 records\n"},
      {2, 8, "refused type 2, 8 bytes: no player sends this type\n"},
      {1123, 40, "refused type 1123, 40 bytes: no player sends this type\n"},
      // Full tables, empty ones and notices of any length are taken.
      {73, 920, nullptr},
      {74, 1224, nullptr},
      {124, 0, nullptr},
      {75, 1, nullptr},
      {1075, 0, nullptr},
  };
  // As long as the longest row, 1248 bytes; a longer row needs a longer buffer, since Receive is
  // told to read the row's length from it.
  const std::vector<unsigned char> zeros(1248, 0);
  for (const RefusalCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.mtype) + "/" + std::to_string(c.bytes));
    std::ostringstream log;
    // A new viewer and log for every row, so that the count is exactly 1 or 0 and the log holds
    // nothing from the row before.
    viewer::Viewer viewer({}, log);
    viewer.Receive(c.mtype, zeros.data(), c.bytes);
    // For a taken payload only the count is checked, because it may write log lines of its own: a
    // special batch is logged at once.
    if (c.line) {
      EXPECT_EQ(log.str(), c.line);
      EXPECT_EQ(viewer.refused(), 1);
    } else {
      EXPECT_EQ(viewer.refused(), 0);
    }
  }
}

// Refusals are logged as they happen and the total comes last, from Finish. The same single byte
// is refused for two reasons, first for its type and then for its length.
TEST(ViewerReceive, CountsEveryRefusalAndSumsThemUpAtTheEnd) {
  std::ostringstream log;
  viewer::Viewer viewer({}, log);
  const unsigned char byte = 0;
  viewer.Receive(2, &byte, 1);
  viewer.Receive(74, &byte, 1);
  viewer.Finish();
  EXPECT_EQ(viewer.refused(), 2);
  EXPECT_EQ(log.str(),
            "refused type 2, 1 bytes: no player sends this type\n"
            "refused type 74, 1 bytes: not a whole number of 24-byte records\n"
            "refused 2 messages\n");
}

// The filter compares the number alone, so 73 and 1073 both pass, while 33, 1113 and the special
// batch 124 are dropped without a log line. They do not count as refused either: Finish would
// otherwise add its sum to the expected text.
TEST(ViewerReceive, ShowsOnlyTheChosenNumberOnEitherSide) {
  std::ostringstream log;
  viewer::ViewerOptions options;
  options.only_number = 7;
  viewer::Viewer viewer(options, log);
  // A table that holds only its terminator still opens a frame, which then logs as a bare heading.
  const std::vector<unsigned char> objects = Payload(std::vector<ObjInfo>{TableEnd()});
  const std::vector<unsigned char> batch =
      Payload(std::vector<DrawInfo>{Line(0, 0, 1, 1, 2), BatchEnd()});
  for (const long mtype : {73L, 1073L, 33L, 1113L})
    viewer.Receive(mtype, objects.data(), objects.size());
  viewer.Receive(124, batch.data(), batch.size());
  // Both frames are still open here, as no second snapshot has come for either side; Finish writes
  // them.
  viewer.Finish();
  EXPECT_EQ(log.str(), "frame 1 player 7 side l\nframe 1 player 7 side r\n");
}

}  // namespace
