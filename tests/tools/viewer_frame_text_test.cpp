// The log: one block per frame, written when the player's next snapshot completes it.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tools/viewer_payloads.h"
#include "viewer/frame_text.h"
#include "viewer/viewer.h"

namespace {

using viewer::Frame;
using viewer::FrameText;
using viewer::Side;
using viewer_test::BatchEnd;
using viewer_test::Clear;
using viewer_test::Ellipse;
using viewer_test::Line;
using viewer_test::Payload;
using viewer_test::TableEnd;

// Each object prints just the parts its three flags mark as known, in the order velocity, body,
// neck. Kinds outside the enums are printed with their number instead of being dropped.
TEST(FrameText, ListsObjectsWithWhatIsKnownThenTheDrawings) {
  Frame frame;
  frame.sender = {7, Side::kLeft};
  frame.index = 3;
  // Values behind a flag that is off are filled in all the same, such as the ball's two 77s and
  // the teammate's 9s, so a flag that is ignored shows up in the text. The velocity of -0.001 must
  // print as 0.00, without a minus sign left over from rounding.
  frame.objects = {
      {OT_player, -10, 5, 0.3f, -0.001f, 90, 135.5f, 1, 1, 1},
      {OT_ball, 2.718f, -3.14159f, 1.25f, 0.5f, 77, 77, 1, 0, 0},
      {OT_teammate, 20, 30, 9, 9, -45, 9, 0, 1, 0},
      {OT_opponent, -52.5f, 34, -0.25f, 0, 0, -179.99f, 1, 0, 1},
      {OT_teamless, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {static_cast<MyObjType>(9), 1, 2, 0, 0, 0, 0, 0, 0, 0},
  };
  // Lines are stored as start and extent but logged with both ends, so the formatter has to add
  // the extent back on: -10 + 14.14 = 4.14.
  frame.drawings = {Clear(),
                    Line(-10, 5, 4.14f, 19.14f, 5),
                    Ellipse(1, 2, 1, 1, 0),
                    {static_cast<MyDrawType>(7), 0, 0, 0, 0, 0}};
  frame.view_notices = 2;
  EXPECT_EQ(FrameText(frame),
            "frame 3 player 7 side l\n"
            "  self at (-10.00, 5.00) vel (0.30, 0.00) body 90.00 neck 135.50\n"
            "  ball at (2.72, -3.14) vel (1.25, 0.50)\n"
            "  teammate at (20.00, 30.00) body -45.00\n"
            "  opponent at (-52.50, 34.00) vel (-0.25, 0.00) neck -179.99\n"
            "  teamless at (0.00, 0.00)\n"
            "  unknown kind 9 at (1.00, 2.00)\n"
            "  clear\n"
            "  line from (-10.00, 5.00) to (4.14, 19.14) colour 5\n"
            "  ellipse at (1.00, 2.00) extents (1.00, 1.00) colour 0\n"
            "  unknown drawing 7\n"
            "  view notices 2\n");
}

// Index 0, the value a new Frame starts with, marks what came before any snapshot. Neither text
// has a line for view notices, which is left out when there are none.
TEST(FrameText, NamesFramesBeforeAnySnapshotAndSpecialBatches) {
  Frame early;
  early.sender = {3, Side::kRight};
  EXPECT_EQ(FrameText(early), "frame 0 player 3 side r (before its first object snapshot)\n");
  Frame special;
  special.sender = {12, Side::kRight};
  special.special = true;
  special.index = 2;
  EXPECT_EQ(FrameText(special), "special batch 2 side r\n");
}

// The log keeps such an object and prints "nan" and "inf", whereas the picture leaves out an
// object without a position.
TEST(FrameText, KeepsNonFiniteNumbersVisible) {
  Frame frame;
  frame.sender = {1, Side::kLeft};
  frame.index = 1;
  frame.objects = {{OT_ball, NAN, INFINITY, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(FrameText(frame), "frame 1 player 1 side l\n  ball at (nan, inf)\n");
}

// Feeds one viewer with default options, so there is no filter and no pictures, and reads its log
// between messages.
class ViewerLog : public ::testing::Test {
 protected:
  template <typename Record>
  void Send(long mtype, const std::vector<Record> &records) {
    const std::vector<unsigned char> bytes = Payload(records);
    viewer_.Receive(mtype, bytes.data(), bytes.size());
  }

  // Has to be declared before the viewer: members are constructed in this order, and the viewer is
  // handed the stream and writes to it for as long as it lives.
  std::ostringstream log_;
  viewer::Viewer viewer_{{}, log_};
};

// Follows player 7 on the left through frames 0, 1 and 2. Between its snapshots come messages of
// other senders, which must neither complete its frame nor end up in it.
TEST_F(ViewerLog, WritesAFrameOnlyOnceTheSameSendersNextSnapshotArrives) {
  const ObjInfo self{OT_player, -10, 5, 0, 0, 0, 0, 0, 1, 1};
  const ObjInfo ball{OT_ball, 1, 1, 0, 0, 0, 0, 0, 0, 0};

  // Drawings ahead of the first snapshot are kept as frame 0, and like any other frame they wait
  // for the next snapshot before they are logged.
  Send<DrawInfo>(74, {Ellipse(1, 2, 3, 4, 0), BatchEnd()});
  EXPECT_EQ(log_.str(), "");
  // What follows a terminator is no part of the table.
  Send<ObjInfo>(73, {self, TableEnd(), ball});
  EXPECT_EQ(log_.str(),
            "frame 0 player 7 side l (before its first object snapshot)\n"
            "  ellipse at (1.00, 2.00) extents (3.00, 4.00) colour 0\n");
  // Emptying the log lets the next comparison see only what was written since.
  log_.str("");

  // The line of 9s after the terminator must not show up in frame 1's block below.
  Send<DrawInfo>(74, {Clear(), Line(0, 0, 1, 0, 4), BatchEnd(), Line(9, 9, 9, 9, 9)});
  // A view notice is only counted; its content is not logged.
  Send<char>(75, {'x'});
  // Another side's number 7 is another player, and a special batch is logged at once.
  Send<ObjInfo>(1073, {ball});
  // No terminator here: a table also ends where its payload ends.
  Send<DrawInfo>(1124, {Line(1, 2, 3, 4, 1)});
  // A second batch for the same open frame is added behind the first, so its ellipse follows the
  // line in the block.
  Send<DrawInfo>(74, {Ellipse(5, 5, 1, 1, 2)});
  EXPECT_EQ(log_.str(),
            "special batch 1 side r\n"
            "  line from (1.00, 2.00) to (3.00, 4.00) colour 1\n");
  log_.str("");

  // This snapshot completes frame 1 and opens frame 2. Its ball belongs to frame 2, while the
  // block now written still lists the player's own object from the snapshot before.
  Send<ObjInfo>(73, {ball, TableEnd()});
  EXPECT_EQ(log_.str(),
            "frame 1 player 7 side l\n"
            "  self at (-10.00, 5.00) body 0.00 neck 0.00\n"
            "  clear\n"
            "  line from (0.00, 0.00) to (1.00, 0.00) colour 4\n"
            "  ellipse at (5.00, 5.00) extents (1.00, 1.00) colour 2\n"
            "  view notices 1\n");
  log_.str("");

  // Each side still has one open frame, and Finish writes both.
  viewer_.Finish();
  EXPECT_EQ(log_.str(),
            "frame 2 player 7 side l\n"
            "  ball at (1.00, 1.00)\n"
            "frame 1 player 7 side r\n"
            "  ball at (1.00, 1.00)\n");
}

}  // namespace
