// The team's drawings for the viewer: the view cone, the lost teammates' formation places,
// crosses and circles, each read back off a private queue.
#include <gtest/gtest.h>
#include <sys/msg.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "config/server_params.h"
#include "runtime/external_timer.h"
#include "support/private_queue.h"
#include "team/team_fixture.h"

namespace {

class MyBehaviourDrawingTest : public TeamTest {
 protected:
  void SetUp() override {
    TeamTest::SetUp();
    ASSERT_GE(queue_.id(), 0) << "no message queue could be created";
  }

  // The next drawing batch on the queue with its type, or nothing.
  std::optional<std::pair<long, std::vector<DrawInfo>>> NextBatch() {
    MessageStruct got;
    const ssize_t n = queue_.Next(got);
    if (n < 0) return std::nullopt;
    EXPECT_EQ(n % sizeof(DrawInfo), 0u);
    return std::make_pair(got.mtype,
                          std::vector<DrawInfo>(got.DRW, got.DRW + n / sizeof(DrawInfo)));
  }

  PrivateQueue queue_;
};

constexpr long kMyDrawings = 24;  // number 2 on the left: 10 * 2 + 4
constexpr float kDrawTol = 1e-3f;

void expect_drawings(const std::vector<DrawInfo> &got, const std::vector<DrawInfo> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_NEAR(got[i].x, want[i].x, kDrawTol);
    EXPECT_NEAR(got[i].y, want[i].y, kDrawTol);
    EXPECT_NEAR(got[i].dx, want[i].dx, kDrawTol);
    EXPECT_NEAR(got[i].dy, want[i].dy, kDrawTol);
    EXPECT_EQ(got[i].color, want[i].color);
  }
}

constexpr DrawInfo kEnd{DRAW_none, 0, 0, 0, 0, 0};

TEST_F(MyBehaviourDrawingTest, ViewSectorShowsBothEdgesOfTheCone) {
  struct Case {
    const char *name;
    Bool fresh_sight;
    Vwidth width;
    int color;
    Vector left_edge, right_edge;  // the two 20 m edges as displacements
  };
  // Neck at 30 + 20 = 50 degrees; half the view is 45 (normal) or 22.5 (narrow) of 90.
  const Case cases[] = {
      // 20 * (cos 95, sin 95) and 20 * (cos 5, sin 5)
      {"fresh, normal", TRUE, VW_Normal, 5, {-1.7431f, 19.9239f}, {19.9239f, 1.7431f}},
      // 20 * (cos 72.5, sin 72.5) and 20 * (cos 27.5, sin 27.5)
      {"acted on, narrow", FALSE, VW_Narrow, 4, {6.0141f, 19.0743f}, {17.7402f, 9.2350f}},
  };
  SP_visible_angle = 90;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Localise(Vector(10, 5), 30, 20);
    player().FirstActionOpSinceLastSight = c.fresh_sight;
    player().ViewWidth = c.width;
    player().ViewWidthTime = Time();
    me().DrawViewSector();
    const auto batch = NextBatch();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->first, kMyDrawings);
    expect_drawings(batch->second, {{DRAW_line, 10, 5, c.left_edge.x, c.left_edge.y, c.color},
                                    {DRAW_line, 10, 5, c.right_edge.x, c.right_edge.y, c.color},
                                    kEnd});
  }
}

TEST_F(MyBehaviourDrawingTest, ViewSectorNeedsAKnownPosition) {
  model().conf = 0;
  me().DrawClear();
  me().DrawViewSector();
  EXPECT_FALSE(NextBatch());
  EXPECT_EQ(me().NoDraw, 1);  // the clear waits for the next flush
}

TEST_F(MyBehaviourDrawingTest, FormationPlacesOnlyForLostTeammatesOtherThanSelf) {
  // The player (number 2) is not localised, so only its number keeps it out.
  PlaceBall(Vector(0, 0));
  Take('l', 5, Vector(-10, 3));
  Take('l', 9, Vector(-20, -3), 0);  // remembered but lost: drawn
  me().DrawFormationPositions();

  // The places come from the formations; what is checked is who is drawn, from which
  // formation, in which colour.
  std::vector<DrawInfo> want;
  for (Unum n : {1, 3, 4, 6, 7, 8, 9, 10, 11}) {
    const Vector defence = me().FormationPos(n, me().FormObrona);
    const Vector attack = me().FormationPos(n, me().FormAtak);
    want.push_back({DRAW_ellipse, defence.x, defence.y, 1, 1, 0});
    want.push_back({DRAW_ellipse, attack.x, attack.y, 1, 1, 1});
  }
  want.push_back(kEnd);
  // Player 9's two places differ, so a swap of the formations shows.
  EXPECT_NE(me().FormationPos(9, me().FormObrona), me().FormationPos(9, me().FormAtak));

  const auto batch = NextBatch();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->first, kMyDrawings);
  expect_drawings(batch->second, want);
  EXPECT_FALSE(NextBatch());
}

TEST_F(MyBehaviourDrawingTest, CrossAndCircleAreFlushedAtOnce) {
  me().DrawCross(Vector(3, -4), 6, 2);
  auto batch = NextBatch();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->first, kMyDrawings);
  expect_drawings(batch->second, {{DRAW_line, 1, -4, 4, 0, 6}, {DRAW_line, 3, -6, 0, 4, 6}, kEnd});

  me().DrawCircle(Vector(-7, 8), 5, 3);
  batch = NextBatch();
  ASSERT_TRUE(batch);
  expect_drawings(batch->second, {{DRAW_ellipse, -7, 8, 3, 3, 5}, kEnd});
  EXPECT_EQ(me().NoDraw, 0);
}

// Every decision, whatever the mode, first shows the viewer the player's beliefs and a fresh
// drawing of its view cone.
TEST_F(MyBehaviourDrawingTest, EveryDecisionFeedsTheViewer) {
  player().PlayMode = PM_Pause;  // the decision itself sends nothing
  Localise(Vector(-10, 5), 0);
  player().ViewWidth = VW_Normal;
  me().Behave();

  MessageStruct objects;
  const ssize_t n = queue_.Next(objects);
  ASSERT_EQ(n, static_cast<ssize_t>(2 * sizeof(ObjInfo)));  // the player itself, the end
  EXPECT_EQ(objects.mtype, 23);
  EXPECT_EQ(objects.OBJ[0].type, OT_player);
  EXPECT_FLOAT_EQ(objects.OBJ[0].x, -10);
  EXPECT_EQ(objects.OBJ[1].type, OT_none);

  const auto batch = NextBatch();
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->first, kMyDrawings);
  // Neck at 0, half the view 45: 20 * (cos 45, +-sin 45).
  expect_drawings(batch->second, {{DRAW_clear, 0, 0, 0, 0, 0},
                                  {DRAW_line, -10, 5, 14.1421f, 14.1421f, 4},
                                  {DRAW_line, -10, 5, 14.1421f, -14.1421f, 4},
                                  kEnd});
  // The decision's own flush follows, with nothing left to send but the end.
  const auto rest = NextBatch();
  ASSERT_TRUE(rest);
  expect_drawings(rest->second, {kEnd});
  EXPECT_FALSE(NextBatch());
}

}  // namespace
