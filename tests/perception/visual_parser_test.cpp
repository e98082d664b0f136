/*
 * Feeds hand-written and recorded see messages straight to a joined player's Parse_Sight and
 * checks what reaches the landmark tables, the ball, the player lists and the error reports.
 * StartAs builds the player, See clears its seen state, parses one message and returns the reports
 * raised, and the assertions then read the player and its first model. Seen state lasts until the
 * next See, while positions, player lists and the opponents' name stay with the player, so cases
 * that must not influence each other call StartAs first. MyTeamName is shared by the whole program
 * and decides which quoted names count as teammates. The last tests go past the text and press on
 * the limits of the delivery methods themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/client_params.h"
#include "foundation/scanners.h"
#include "perception/field_markers.h"
#include "support/error_capture.h"
#include "support/exact_text.h"
#include "support/parameter_fixture.h"
#include "support/test_player.h"
#include "world/base_model.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Each sight is stamped with this time, whatever cycle its text names, because See throws the
// cycle number away. The time assertions therefore compare with kNow even for "(see 1 ...".
const Time kNow(40, 0);

// Reports are compared whole and in the order they were raised, so rewording one in the parser
// means rewording it here. The six from kBadNumberReport on also stand as literals in kParseFaults
// of sight_robustness_test.cpp.
constexpr const char *kLowQualityReport = "see message with low view quality";
constexpr const char *kAngleOnlyReport = "What can I do that's useful with just the player angle?";
constexpr const char *kBadNumberReport = "Bad uniform number in see message";
constexpr const char *kBrokenFlag = "Unknown flag in see message - parsing broken";
constexpr const char *kBrokenLine = "Unknown line in see message - parsing broken";
constexpr const char *kBrokenBall = "Unknown ball in see message - parsing broken";
constexpr const char *kBrokenPlayer = "Unknown player in see message - parsing broken";
constexpr const char *kUnknownObject = "See message with unknown object";

// Recorded sights (rcssserver 19). The first two are Quorvex 2's, on the left; the third
// Rival 2's, on the right; the fourth came in low quality.
constexpr const char *kKickOffSight =
    "(see 0 ((f c t) 6.7 27 0 0) ((f r t) 58.6 3) ((f g r b) 73 37) ((g r) 69.4 32) "
    "((f g r t) 66 27) ((f p r c) 55.7 41) ((f p r t) 45.2 22) ((f t 0) 6.3 -18 0 0) "
    "((f t r 10) 16.1 -7 0 0) ((f t r 20) 26 -4) ((f t r 30) 36.2 -3) ((f t r 40) 46.1 -2) "
    "((f t r 50) 56.3 -2) ((f r 0) 73.7 30) ((f r t 10) 68.7 23) ((f r t 20) 66 15) "
    "((f r t 30) 64.1 6) ((f r b 10) 79 37) ((f r b 20) 85.6 42) "
    "((p \"Quorvex\" 1 goalie) 3 0 0 0 0 0) ((P) 3 180) ((p \"Rival\" 1 goalie) 9 0 0 0 180 180))";
// Parsed twice with opposite results: in high quality it delivers 32 markers, a line, the ball and
// four players, in low quality nothing, though the text is the same.
constexpr const char *kPlaySight =
    "(see 23 ((f c) 13.9 49 -0.278 -1.1) ((f c t) 47 32) ((f r t) 74.4 76) ((f l t) 66 -20) "
    "((f l b) 51.4 -89) ((f g l b) 47.5 -58) ((g l) 48.4 -50) ((f g l t) 50.9 -42) "
    "((f p r t) 53 77) ((f p l b) 31.5 -78 0.63 -0.1) ((f p l c) 33.1 -42 0 -0.5) "
    "((f p l t) 44.7 -18) ((f t 0) 51.9 31) ((f t r 10) 54.1 42) ((f t r 20) 58 51) "
    "((f t r 30) 62.8 60) ((f t r 40) 68.7 67) ((f t r 50) 75.9 72) ((f t l 10) 51.9 20) "
    "((f t l 20) 53.5 10) ((f t l 30) 57.4 0) ((f t l 40) 62.2 -8) ((f t l 50) 68 -15) "
    "((f r t 20) 70.8 88) ((f r t 30) 75.9 81) ((f l 0) 53.5 -51) ((f l t 10) 56.8 -41) "
    "((f l t 20) 61.6 -33) ((f l t 30) 67.4 -25) ((f l b 10) 51.9 -62) ((f l b 20) 52.5 -73) "
    "((f l b 30) 54.6 -83) ((b) 13.5 49 -0.27 -1.1) ((p \"Quorvex\") 36.6 29) "
    "((p \"Quorvex\") 22.2 -41) ((p \"Rival\" 1 goalie) 20.1 84 -0 0.1 101 125) "
    "((p \"Rival\" 3) 30 87 -0 -0.4 41 -18) ((l t) 51.4 -65))";
// The receiver plays for Rival here, so MyTeamName has to be changed before this is parsed; only
// then is Quorvex 2 an opponent.
constexpr const char *kRightSideSight =
    "(see 136 ((f l t) 77.5 22) ((f g l b) 51.9 -7) ((g l) 55.1 0) ((f g l t) 58.6 6) "
    "((f p l b) 31.8 -17) ((f p l c) 41.7 12) ((f l 0) 59.1 -2) ((f l t 10) 64.7 5) "
    "((f l t 20) 70.8 12) ((f l t 30) 78.3 18) ((f l b 10) 55.1 -12) ((f l b 20) 53 -22) "
    "((b) 54.6 -1) ((p \"Quorvex\" 2) 4.5 7 -0.09 2.4 95 18) ((l l) 54.6 60))";
// A single number after an object's name is its direction, not its distance: the top line lies at
// 74 degrees, with its distance unknown.
constexpr const char *kLowQualitySight =
    "(see 229 ((f t 0) 38) ((f t l 10) -7) ((p \"Quorvex\" 3) 17) ((l t) 74))";

// A player past the handshake and the field set-up, parsing sights directly.
class SightTest : public ParameterTest {
 protected:
  // Tests that don't call StartAs themselves run on the left side.
  void SetUp() override {
    ParameterTest::SetUp();
    StartAs('l');
  }

  // A fresh player on the given side with its landmarks set up.
  void StartAs(char side) {
    // The old player is destroyed by this assignment, after the new one has been built. References
    // taken earlier from player() or model() dangle from here on.
    player_ = std::make_unique<TestPlayer>();
    // The agent joins as number 2 on the given side, so in these tests a teammate needs another
    // number to be told apart from the agent itself.
    player_->Join((std::string("(init ") + side + " 2 play_on)").c_str());
    // No body sense is parsed in these tests, so the clock is put by hand on the time that See
    // gives its sights.
    player_->CurrentTime = kNow;
  }

  // A see message as the dispatcher hands it over: seen state cleared, then the text after
  // the cycle, in a block of exactly its size.
  Reports See(const std::string &message) {
    // The text has to outlive the parse, since rest points into its block and not to a copy.
    const ExactText text(message);
    const char *rest = text.begin();
    // Called only to move rest past the cycle number: "(see 1 ((f c) 20 5))" leaves " ((f c) 20
    // 5))". The number itself is not used.
    get_int(&rest);
    ErrorCapture errors;
    // Without this a second See on the same player would add to the first one's markers and keep
    // its closest marker. Several tests parse more than one sight per player and count on a fresh
    // start.
    player_->ClearSeenInfo();
    player_->Parse_Sight(kNow, rest);
    return errors.reports();
  }

  TestPlayer &player() { return *player_; }
  // Needs a first model to exist. The goal test deletes it at its end and must not call this
  // afterwards.
  BaseModel &model() { return *player_->ModelPtr[0]; }
  // Copies the filled part of the player's list in the order of delivery. A marker delivered twice
  // appears twice. The braces hold two pointers, which select the vector's range constructor.
  std::vector<MarkerType> SeenMarkers() const {
    return {player_->SeenMarker, player_->SeenMarker + player_->num_seen_markers};
  }
  // Whether any player object was taken or any unidentified sighting recorded.
  bool AnyPlayerDelivered() {
    // One own player is listed from the start, before any sight has arrived, so the untouched
    // state is 1 and not 0. Other tests add the same 1 to their expected counts.
    return model().num_my_players != 1 || model().num_their_players != 0 ||
           model().num_teamless_players != 0 || model().num_unknown_players != 0;
  }

  std::unique_ptr<TestPlayer> player_;
};

// Compares each axis by itself, so that a failure shows which coordinate is off.
void ExpectAt(const Object &object, Vector where) {
  EXPECT_NEAR(object.gpos.x, where.x, 1e-4);
  EXPECT_NEAR(object.gpos.y, where.y, 1e-4);
}

// --- The marker and line tables ---

TEST_F(SightTest, LandmarkTablesTurnWithTheSide) {
  // Each side-relative name stands for the same point of the agent's frame on both sides.
  const struct {
    // A pointer to member lets one table read the same name from whichever player StartAs has just
    // made, on either side.
    MarkerType BasePlayer::*name;
    const char *label;
    Vector point;
  } relative_names[] = {
      {&BasePlayer::RM_My_Goal, "RM_My_Goal", {-52.5f, 0}},
      {&BasePlayer::RM_Their_Goal, "RM_Their_Goal", {52.5f, 0}},
      {&BasePlayer::RM_LB_Flag, "RM_LB_Flag", {-52.5f, -34}},
      {&BasePlayer::RM_LC_Flag, "RM_LC_Flag", {0, -34}},
      {&BasePlayer::RM_LF_Flag, "RM_LF_Flag", {52.5f, -34}},
      {&BasePlayer::RM_RB_Flag, "RM_RB_Flag", {-52.5f, 34}},
      {&BasePlayer::RM_RC_Flag, "RM_RC_Flag", {0, 34}},
      {&BasePlayer::RM_RF_Flag, "RM_RF_Flag", {52.5f, 34}},
      {&BasePlayer::RM_My_PC_Flag, "RM_My_PC_Flag", {-36, 0}},
      {&BasePlayer::RM_Their_PC_Flag, "RM_Their_PC_Flag", {36, 0}},
  };
  // Set before StartAs, because the landmarks are expected to carry these values as soon as the
  // player has joined. The player made in SetUp is replaced in the loop below.
  CP_max_conf = 0.9f;
  CP_min_valid_conf = 0.4f;
  for (const char side : {'l', 'r'}) {
    SCOPED_TRACE(std::string("side ") + side);
    StartAs(side);
    // The agent's frame on the right is the server's turned by 180 degrees, which flips the sign
    // of both coordinates: the server's (-52.5, -34) becomes (52.5, 34).
    const float turn = side == 'l' ? 1.0f : -1.0f;
    for (int m = 0; m < kMarkerCount; ++m) {
      SCOPED_TRACE(m);
      const StationaryObject &marker = player().Marker[m];
      ExpectAt(marker, MarkerPosition(static_cast<MarkerType>(m)) * turn);
      EXPECT_EQ(marker.type, OBJ_Marker);
      EXPECT_EQ(marker.object_id, m);
      EXPECT_FLOAT_EQ(marker.max_conf, 0.9f);
      EXPECT_FLOAT_EQ(marker.min_valid_conf, 0.4f);
      // A landmark counts as known at full confidence without having been seen, since its place is
      // fixed.
      EXPECT_FLOAT_EQ(marker.pos_valid(), 0.9f);
    }
    for (int l = 0; l < kLineCount; ++l) {
      SCOPED_TRACE(l);
      const StationaryObject &line = player().Fieldline[l];
      ExpectAt(line, LinePosition(static_cast<SideLine>(l)) * turn);
      EXPECT_EQ(line.type, OBJ_Line);
      EXPECT_EQ(line.object_id, l);
      EXPECT_FLOAT_EQ(line.pos_valid(), 0.9f);
    }
    for (const auto &relative : relative_names) {
      SCOPED_TRACE(relative.label);
      // The name gives an index into Marker, and that index changes with the side. RM_My_Goal must
      // lead to (-52.5, 0) on both, so on the right it has to name the server's right goal, whose
      // x of 52.5 is turned to -52.5.
      ExpectAt(player().Marker[player().*relative.name], relative.point);
    }
    // Setting up the landmarks must not count as seeing them.
    EXPECT_EQ(player().SeenLine, SL_No_Line);
    EXPECT_EQ(player().ClosestMarker, No_Marker);
    EXPECT_EQ(player().num_seen_markers, 0);
  }
  // On the right the server's top left corner lies at the agent's bottom right.
  ExpectAt(player().Marker[Flag_LT], {52.5f, 34});
  // The server's bottom right corner (52.5, 34) turns to (-52.5, -34), which is the agent's own
  // left corner.
  EXPECT_EQ(player().RM_LB_Flag, Flag_RB);
  ExpectAt(player().Marker[Flag_GLB], {52.5f, -7.01f});
  ExpectAt(player().Fieldline[SL_Top], {0, 34});
}

// --- Flags and goals ---

TEST_F(SightTest, EveryMarkerIsFoundByItsName) {
  // The order is that of MarkerType, as the index into this table is used as the marker's value. A
  // marker added to the enumeration needs its name at the same place here.
  const char *const names[kMarkerCount] = {
      "g l",      "g r",      "f c",      "f c t",    "f c b",    "f l t",    "f l b",
      "f r t",    "f r b",    "f p l t",  "f p l c",  "f p l b",  "f p r t",  "f p r c",
      "f p r b",  "f g l t",  "f g l b",  "f g r t",  "f g r b",  "f t l 50", "f t l 40",
      "f t l 30", "f t l 20", "f t l 10", "f t 0",    "f t r 10", "f t r 20", "f t r 30",
      "f t r 40", "f t r 50", "f b l 50", "f b l 40", "f b l 30", "f b l 20", "f b l 10",
      "f b 0",    "f b r 10", "f b r 20", "f b r 30", "f b r 40", "f b r 50", "f l t 30",
      "f l t 20", "f l t 10", "f l 0",    "f l b 10", "f l b 20", "f l b 30", "f r t 30",
      "f r t 20", "f r t 10", "f r 0",    "f r b 10", "f r b 20", "f r b 30"};
  // One sight of all of them, each a little nearer than the one before.
  std::string sight = "(see 7";
  std::vector<MarkerType> in_order;
  for (int m = 0; m < kMarkerCount; ++m) {
    // Marker m gets the distance 100 - m and the direction m - 27, so the first is at 100 and -27
    // and the last, number 54, at 46 and 27. As no two share their numbers, a name read as its
    // neighbour shows up.
    sight += std::string(" ((") + names[m] + ") " + std::to_string(100 - m) + " " +
             std::to_string(m - 27) + ")";
    in_order.push_back(static_cast<MarkerType>(m));
  }
  sight += ")";

  EXPECT_THAT(See(sight), IsEmpty());
  EXPECT_THAT(SeenMarkers(), ElementsAreArray(in_order));
  for (int m = 0; m < kMarkerCount; ++m) {
    SCOPED_TRACE(names[m]);
    const StationaryObject &marker = player().Marker[m];
    EXPECT_TRUE(marker.seen);
    EXPECT_FLOAT_EQ(marker.dist, 100.0f - m);
    EXPECT_FLOAT_EQ(marker.ang_from_neck, m - 27.0f);
    EXPECT_EQ(marker.pdtime, kNow);
  }
  // Each marker is nearer than the one before, so the closest is replaced at every step and ends
  // as the last in the table.
  EXPECT_EQ(player().ClosestMarker, Flag_RB30);
  EXPECT_FLOAT_EQ(player().ClosestMarkerDist, 100.0f - Flag_RB30);
}

// At equal distance the first delivered stays: two flags at 15 leave Flag_C. A flag with a
// direction only, or one without a name, neither enters the list nor competes, even at a distance
// of 3.
TEST_F(SightTest, ClosestMarkerIsTheStrictlyNearestDelivered) {
  const struct {
    const char *sight;
    // Left empty where the list is not compared, as for the long recorded sight.
    std::vector<MarkerType> seen;
    MarkerType closest;
    float dist;
  } cases[] = {
      {"(see 1 ((f t l 50) 30 -10))", {Flag_TL50}, Flag_TL50, 30},
      {"(see 1 ((f c) 20 5) ((f c t) 15 -5))", {Flag_C, Flag_CT}, Flag_CT, 15},
      {"(see 1 ((f c) 15 5) ((f c t) 15 -5))", {Flag_C, Flag_CT}, Flag_C, 15},
      {"(see 1 ((f c) 15 5) ((f c t) 7) ((F) 3 10) ((F) 166))", {Flag_C}, Flag_C, 15},
      // Rates of change are read and dropped; extra numbers are passed over.
      {"(see 1 ((g r) 64.7 7 0 -0.1) ((f c b) 16.3 82 -0 0.1 9))",
       {Goal_R, Flag_CB},
       Flag_CB,
       16.3f},
      {"(see 1 ((f b 0) 20.5 90 -0))", {Flag_B0}, Flag_B0, 20.5f},
      {kKickOffSight, {}, Flag_T0, 6.3f},
  };
  // The cases share one player on purpose: each also shows that the previous sight's markers and
  // closest distance were cleared.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sight);
    EXPECT_THAT(See(c.sight), IsEmpty());
    if (!c.seen.empty()) {
      EXPECT_THAT(SeenMarkers(), ElementsAreArray(c.seen));
    }
    EXPECT_EQ(player().ClosestMarker, c.closest);
    EXPECT_FLOAT_EQ(player().ClosestMarkerDist, c.dist);
  }
  // The recorded sight, last: the first of its nineteen flags was replaced as the closest.
  EXPECT_EQ(player().num_seen_markers, 19);
  // This flag led at 6.7 until Flag_T0 came at 6.3. Being overtaken changes neither its place in
  // the list nor its readings.
  EXPECT_EQ(player().SeenMarker[0], Flag_CT);
  EXPECT_FLOAT_EQ(player().Marker[Flag_CT].dist, 6.7f);
  EXPECT_FLOAT_EQ(player().Marker[Flag_CT].ang_from_neck, 27);
}

// A goal sensed without its name is the one nearest by a localised model; named after the
// belief it cannot correct it, so it never places the agent. Without a belief it is not
// identified at all.
TEST_F(SightTest, UnidentifiedGoalIsTheOneNearestByALocalisedModel) {
  const struct {
    const char *label;
    char side;
    bool localised;
    // Given in the agent's frame. On the right, x = -30 is in the agent's own half, which is the
    // server's right one, so the nearest goal is Goal_R.
    Vector position;
    MarkerType goal;  // No_Marker: not identified
  } cases[] = {
      {"left, not localised", 'l', false, {}, No_Marker},
      {"right, not localised", 'r', false, {}, No_Marker},
      {"left, own half", 'l', true, {-30, 5}, Goal_L},
      {"left, their half", 'l', true, {30, 5}, Goal_R},
      {"right, own half", 'r', true, {-30, 5}, Goal_R},
      {"right, their half", 'r', true, {30, -5}, Goal_L},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    StartAs(c.side);
    if (c.localised) model().SetMyPos(c.position, kNow);
    // The goal is put nearer than the centre flag, 12.5 against 30, so it would be the closest
    // marker if it were allowed to compete.
    EXPECT_THAT(See("(see 3 ((G) 12.5 -3) ((f c) 30 10))"), IsEmpty());
    EXPECT_EQ(player().ClosestMarker, Flag_C);
    EXPECT_EQ(player().UnnamedGoal, c.goal);
    if (c.goal == No_Marker) {
      EXPECT_THAT(SeenMarkers(), ElementsAre(Flag_C));
    } else {
      // The guessed goal still enters the list, in its place in the sight, and carries its
      // distance; UnnamedGoal marks it as a guess.
      EXPECT_THAT(SeenMarkers(), ElementsAre(c.goal, Flag_C));
      EXPECT_FLOAT_EQ(player().Marker[c.goal].dist, 12.5f);
    }
    // Alone it places nothing either.
    EXPECT_THAT(See("(see 3 ((G) 12.5 -3))"), IsEmpty());
    EXPECT_EQ(player().ClosestMarker, No_Marker);
  }
  // Without a model to ask, it is not identified.
  delete player().ModelPtr[0];
  // The count has to drop with the deletion, because the next sight is meant to meet a player that
  // has no model to ask about the goal.
  ASSERT_EQ(player().NoModels, 0);
  EXPECT_THAT(See("(see 3 ((G) 12.5 -3))"), IsEmpty());
  EXPECT_THAT(SeenMarkers(), IsEmpty());
}

// --- Lines and the ball ---

TEST_F(SightTest, LinesByTheirNumbers) {
  const struct {
    const char *sight;
    SideLine line;
    // False when the line came with one number, which is then its direction; the expected distance
    // is 0, the value of a fresh player.
    bool with_distance;
    float dist;
    float ang;
  } cases[] = {
      {"(see 1 ((l r) 65.4 90))", SL_Right, true, 65.4f, 90},
      {"(see 1 ((l t) 74))", SL_Top, false, 0, 74},
      {"(see 1 ((l b) 20 -80 0 0.1))", SL_Bottom, true, 20, -80},
      {"(see 1 ((l l) 54.6 60 1))", SL_Left, true, 54.6f, 60},
      // The last line of a sight is the one seen.
      {"(see 1 ((l t) 10 20) ((l r) 30 40))", SL_Right, true, 30, 40},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sight);
    StartAs('l');
    EXPECT_THAT(See(c.sight), IsEmpty());
    EXPECT_EQ(player().SeenLine, c.line);
    const StationaryObject &line = player().Fieldline[c.line];
    EXPECT_TRUE(line.seen);
    EXPECT_FLOAT_EQ(line.ang_from_neck, c.ang);
    EXPECT_EQ(line.patime, kNow);
    // A direction alone stamps patime and leaves pdtime at its initial value, so an unknown
    // distance can be told from a measured one. This needs the fresh player made above.
    EXPECT_EQ(line.pdtime, c.with_distance ? kNow : Time());
    EXPECT_FLOAT_EQ(line.dist, c.dist);
  }
}

TEST_F(SightTest, BallByItsNumbers) {
  const struct {
    const char *sight;
    bool with_distance;
    // True only when both rates of change came. With three numbers, as in "5 6 7", the lone rate
    // is dropped and distch and dirch stay 0.
    bool moving;
    float dist, ang, distch, dirch;
  } cases[] = {
      {"(see 1 ((b) 18.2 21 -0 -0.2))", true, true, 18.2f, 21, 0, -0.2f},
      {"(see 1 ((b) 13.5 49 -0.27 -1.1))", true, true, 13.5f, 49, -0.27f, -1.1f},
      {"(see 1 ((b) 66.7 2))", true, false, 66.7f, 2, 0, 0},
      {"(see 1 ((b) -38))", false, false, 0, -38, 0, 0},
      {"(see 1 ((B) 0.8 -153))", true, false, 0.8f, -153, 0, 0},
      {"(see 1 ((b) 5 6 7))", true, false, 5, 6, 0, 0},
      {"(see 1 ((b) 5 6 0.5 1 9))", true, true, 5, 6, 0.5f, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sight);
    StartAs('l');
    EXPECT_THAT(See(c.sight), IsEmpty());
    const BallObject &ball = *model().GetBall();
    EXPECT_TRUE(ball.seen);
    EXPECT_FLOAT_EQ(ball.ang_from_neck, c.ang);
    EXPECT_EQ(ball.pdtime, c.with_distance ? kNow : Time());
    EXPECT_FLOAT_EQ(ball.dist, c.dist);
    // seen_moving is compared with TRUE or FALSE because it is not a bool in the model.
    EXPECT_EQ(ball.seen_moving, c.moving ? TRUE : FALSE);
    EXPECT_FLOAT_EQ(ball.distch, c.distch);
    EXPECT_FLOAT_EQ(ball.dirch, c.dirch);
  }
}

// --- Players ---

TEST_F(SightTest, PlayersByNameAndNumbers) {
  // Where a sighting ends up: in the player lists under its side and number, among the model's
  // unknown players, or nowhere. A sighting without a usable number needs a distance to be kept,
  // while a numbered one may come with its direction alone.
  enum Delivery { kNumbered, kUnidentified, kNothing };
  const struct {
    const char *object;
    Delivery delivery;
    // Follows from the quoted name: one that starts with MyTeamName is on our side, so "Quorvex_B"
    // gives 'l' while the shorter "Quorve" gives 'r'. Without a name it is '?'.
    char side;
    // 0 where no number could be used. An unreadable, overflowing or out-of-range number costs the
    // sighting its number but not its side.
    Unum num;
    bool with_distance;
    // True when all six numbers came: distance, direction, the two rates, body and neck. With
    // three to five of them, only distance and direction are taken.
    bool full;
    float dist, ang;
    float body = 0, neck = 0;
    Reports reports = {};
  } cases[] = {
      {"((p \"Quorvex\" 1 goalie) 3 0 0 0 10 20)", kNumbered, 'l', 1, true, true, 3, 0, 10, 20},
      {"((p \"Rival\" 2) 12.2 49 -0.244 -0.2 -124 -179)", kNumbered, 'r', 2, true, true, 12.2f, 49,
       -124, -179},
      // A pointing direction after the six numbers is passed over.
      {"((p \"Rival\" 2) 12.2 49 -0.244 -0.2 -124 -179 45)", kNumbered, 'r', 2, true, true, 12.2f,
       49, -124, -179},
      {"((p \"Rival\" 11 goalie) 5 6)", kNumbered, 'r', 11, true, false, 5, 6},
      // In low quality a numbered player comes with its direction only.
      {"((p \"Quorvex\" 3) 17)", kNumbered, 'l', 3, false, false, 0, 17},
      {"((p \"Quorvex\" 3) 20 17 0.5)", kNumbered, 'l', 3, true, false, 20, 17},
      {"((p \"Quorvex\" 3) 20 17 0.5 1 40)", kNumbered, 'l', 3, true, false, 20, 17},
      {"((p \"Quorvex_B\" 4) 5 6)", kNumbered, 'l', 4, true, false, 5, 6},
      {"((p \"Quorve\" 4) 5 6)", kNumbered, 'r', 4, true, false, 5, 6},
      {"((p \"Rival\") 30 -28)", kUnidentified, 'r', 0, true, false, 30, -28},
      {"((p) 44.7 6)", kUnidentified, '?', 0, true, false, 44.7f, 6},
      {"((P) 3 180)", kUnidentified, '?', 0, true, false, 3, 180},
      {"((p \"Quorvex\" 12) 5 6)",
       kUnidentified,
       'l',
       0,
       true,
       false,
       5,
       6,
       0,
       0,
       {kBadNumberReport}},
      {"((p \"Quorvex\" 0) 5 6)",
       kUnidentified,
       'l',
       0,
       true,
       false,
       5,
       6,
       0,
       0,
       {kBadNumberReport}},
      {"((p \"Rival\" x goalie) 5 6)",
       kUnidentified,
       'r',
       0,
       true,
       false,
       5,
       6,
       0,
       0,
       {kBadNumberReport}},
      {"((p \"Rival\" 99999999999999) 5 6)",
       kUnidentified,
       'r',
       0,
       true,
       false,
       5,
       6,
       0,
       0,
       {kBadNumberReport}},
      {"((p \"Rival\") 30)", kNothing, 'r', 0, false, false, 0, 30, 0, 0, {kAngleOnlyReport}},
      {"((P) 165)", kNothing, '?', 0, false, false, 0, 165, 0, 0, {kAngleOnlyReport}},
      {"((p \"Quorvex\" 12) 17)",
       kNothing,
       'l',
       0,
       false,
       false,
       0,
       17,
       0,
       0,
       {kBadNumberReport, kAngleOnlyReport}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.object);
    StartAs('l');
    // The order matters where two reports are due: number 12 with a lone direction first loses its
    // number, and only then is found to have nothing but an angle.
    EXPECT_EQ(See(std::string("(see 50 ") + c.object + ")"), c.reports);
    switch (c.delivery) {
      case kNumbered: {
        const PlayerObject *const seen = model().GetPlayer(c.side, c.num);
        ASSERT_NE(seen, nullptr);
        EXPECT_TRUE(seen->seen);
        EXPECT_FLOAT_EQ(seen->ang_from_neck, c.ang);
        EXPECT_EQ(seen->pdtime, c.with_distance ? kNow : Time());
        EXPECT_FLOAT_EQ(seen->dist, c.dist);
        EXPECT_EQ(seen->seen_moving, c.full ? TRUE : FALSE);
        EXPECT_EQ(seen->seen_body_ang, c.full ? TRUE : FALSE);
        if (c.full) {
          EXPECT_FLOAT_EQ(seen->rnbang, c.body);
          EXPECT_FLOAT_EQ(seen->rnnang, c.neck);
        }
        // A numbered sighting must not be recorded a second time as an unknown one.
        EXPECT_EQ(model().num_unknown_players, 0);
        break;
      }
      case kUnidentified: {
        ASSERT_EQ(model().num_unknown_players, 1);
        const TempPlayerObject &sighting = model().UnknownPlayers[0];
        EXPECT_EQ(sighting.side, c.side);
        EXPECT_FLOAT_EQ(sighting.dist, c.dist);
        EXPECT_FLOAT_EQ(sighting.ang_from_neck, c.ang);
        EXPECT_EQ(sighting.time, kNow);
        // The one listed player is the agent's side's initial entry; an unidentified sighting
        // waits outside the lists and takes no place in them.
        EXPECT_EQ(model().num_my_players + model().num_their_players, 1);
        break;
      }
      case kNothing: EXPECT_FALSE(AnyPlayerDelivered()); break;
    }
  }
}

// The name is kept up to its first character that is not a letter, so "R2D2" gives "R", and at
// most 19 letters are kept. Once set, a later name does not replace it.
TEST_F(SightTest, FirstOpponentNameIsKeptAsLetters) {
  const struct {
    const char *name;
    const char *kept;
  } cases[] = {
      {"Rival", "Rival"},
      {"Rival_2", "Rival"},
      {"R2D2", "R"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRS"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    StartAs('l');
    // A name that starts with ours is a teammate's and names no opponent.
    EXPECT_THAT(See("(see 4 ((p \"Quorvex2\") 10 5))"), IsEmpty());
    // A lone newline stands for an opponents' name not yet known.
    EXPECT_STREQ(player().TheirTeamName, "\n");
    EXPECT_THAT(See(std::string("(see 5 ((p \"") + c.name + "\") 10 5))"), IsEmpty());
    EXPECT_STREQ(player().TheirTeamName, c.kept);
    EXPECT_THAT(See("(see 6 ((p \"Other\" 3) 10 5))"), IsEmpty());
    EXPECT_STREQ(player().TheirTeamName, c.kept);
    // A player under yet another name still counts as an opponent, since the side depends only on
    // whether the name starts with ours.
    EXPECT_NE(model().GetOpponent(3), nullptr);
  }
}

// --- Whole recorded sights ---

TEST_F(SightTest, RecordedSightsReachTheLandmarksAndTheModel) {
  struct Numbered {
    char side;
    Unum num;
    // In the order of the message, without the two rates: "20.1 84 -0 0.1 101 125" gives distance
    // 20.1, direction 84, body 101 and neck 125.
    float dist, ang, body, neck;
  };
  struct Unidentified {
    char side;
    float dist, ang;
  };
  const struct {
    const char *label;
    const char *team;
    char side;
    const char *sight;
    int markers;
    MarkerType closest;
    SideLine line;
    bool ball_seen;
    float ball_dist;
    std::vector<Numbered> numbered;
    std::vector<Unidentified> unidentified;
    const char *their_name;
  } cases[] = {
      {"kick-off, left",
       "Quorvex",
       'l',
       kKickOffSight,
       19,
       Flag_T0,
       SL_No_Line,
       false,
       0,
       {{'l', 1, 3, 0, 0, 0}, {'r', 1, 9, 0, 180, 180}},
       {{'?', 3, 180}},
       "Rival"},
      {"in play, left",
       "Quorvex",
       'l',
       kPlaySight,
       32,
       Flag_C,
       SL_Top,
       true,
       13.5f,
       {{'r', 1, 20.1f, 84, 101, 125}, {'r', 3, 30, 87, 41, -18}},
       {{'l', 36.6f, 29}, {'l', 22.2f, -41}},
       "Rival"},
      {"in play, right",
       "Rival",
       'r',
       kRightSideSight,
       12,
       Flag_PLB,
       SL_Left,
       true,
       54.6f,
       {{'l', 2, 4.5f, 7, 95, 18}},
       {},
       "Quorvex"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Has to be set before the sight is parsed, as names are sorted into teammates and opponents
    // by comparing with it.
    std::snprintf(MyTeamName, sizeof MyTeamName, "%s", c.team);
    StartAs(c.side);
    EXPECT_THAT(See(c.sight), IsEmpty());
    EXPECT_EQ(player().num_seen_markers, c.markers);
    EXPECT_EQ(player().ClosestMarker, c.closest);
    EXPECT_EQ(player().SeenLine, c.line);
    EXPECT_EQ(model().GetBall()->seen, c.ball_seen ? TRUE : FALSE);
    EXPECT_FLOAT_EQ(model().GetBall()->dist, c.ball_dist);
    for (const Numbered &n : c.numbered) {
      SCOPED_TRACE(testing::Message() << n.side << n.num);
      const PlayerObject *const seen = model().GetPlayer(n.side, n.num);
      ASSERT_NE(seen, nullptr);
      EXPECT_FLOAT_EQ(seen->dist, n.dist);
      EXPECT_FLOAT_EQ(seen->ang_from_neck, n.ang);
      EXPECT_FLOAT_EQ(seen->rnbang, n.body);
      EXPECT_FLOAT_EQ(seen->rnnang, n.neck);
    }
    // The 1 is the own player listed from the start. At kick-off two numbered players join it,
    // which makes three.
    EXPECT_EQ(model().num_my_players + model().num_their_players,
              1 + static_cast<int>(c.numbered.size()));
    ASSERT_EQ(model().num_unknown_players, static_cast<int>(c.unidentified.size()));
    // Unknown players are expected in the order of the sight, so the lists are compared index by
    // index.
    for (std::size_t i = 0; i < c.unidentified.size(); ++i) {
      EXPECT_EQ(model().UnknownPlayers[i].side, c.unidentified[i].side);
      EXPECT_FLOAT_EQ(model().UnknownPlayers[i].dist, c.unidentified[i].dist);
      EXPECT_FLOAT_EQ(model().UnknownPlayers[i].ang_from_neck, c.unidentified[i].ang);
    }
    EXPECT_STREQ(player().TheirTeamName, c.their_name);
  }
}

TEST_F(SightTest, SightsThatDeliverNothing) {
  const struct {
    const char *label;
    const char *sight;
    // The parser goes by the player's ViewQuality and not by the look of the text, so a sight full
    // of distances is dropped as well when this is VQ_Low.
    Vqual quality;
    Reports reports;
  } cases[] = {
      {"no objects", "(see 115)", VQ_High, {}},
      {"directions only, unidentified flags",
       "(see 12 ((f t 0) 38) ((F) -115) ((F) 3.2 -115))",
       VQ_High,
       {}},
      {"low quality", kPlaySight, VQ_Low, {kLowQualityReport}},
      {"low quality, recorded so", kLowQualitySight, VQ_Low, {kLowQualityReport}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    StartAs('l');
    // Set after StartAs, which would otherwise replace the player that holds it.
    player().ViewQuality = c.quality;
    EXPECT_EQ(See(c.sight), c.reports);
    EXPECT_THAT(SeenMarkers(), IsEmpty());
    // Goes over the whole table and not just the seen list, to catch a marker that was flagged as
    // seen without being listed.
    for (const StationaryObject &marker : player().Marker) EXPECT_FALSE(marker.seen);
    EXPECT_EQ(player().ClosestMarker, No_Marker);
    EXPECT_EQ(player().SeenLine, SL_No_Line);
    EXPECT_FALSE(model().GetBall()->seen);
    EXPECT_FALSE(AnyPlayerDelivered());
    EXPECT_STREQ(player().TheirTeamName, "\n");
  }
}

// In high quality the same text is read object by object: the two flags are dropped for want of a
// distance, while the line and the numbered teammate keep their directions.
TEST_F(SightTest, LowQualitySightReadInHighQualityGivesDirections) {
  EXPECT_THAT(See(kLowQualitySight), IsEmpty());
  EXPECT_THAT(SeenMarkers(), IsEmpty());
  EXPECT_EQ(player().SeenLine, SL_Top);
  EXPECT_FLOAT_EQ(player().Fieldline[SL_Top].ang_from_neck, 74);
  const PlayerObject *const mate = model().GetTeammate(3);
  ASSERT_NE(mate, nullptr);
  EXPECT_FLOAT_EQ(mate->ang_from_neck, 17);
  EXPECT_EQ(mate->patime, kNow);
}

// --- Broken sights ---

TEST_F(SightTest, MalformedObjectEndsTheSightKeepingWhatCameBefore) {
  // Left open, without the closing bracket of the sight, so that by itself it serves as the last
  // case: a sight cut between two objects, which raises no report.
  const std::string before = "(see 9 ((f c) 10 0) ";
  // The flag here is intact, so Flag_CT in the list means that reading went on after the damaged
  // object, and its absence that the sight ended there.
  const std::string after = " ((f c t) 3 0))";
  const struct {
    std::string sight;
    std::vector<MarkerType> seen;
    Reports reports;
  } cases[] = {
      {before + "((f x y) 5 5)" + after, {Flag_C}, {kBrokenFlag}},
      {before + "((f c b))" + after, {Flag_C}, {kBrokenFlag}},
      {before + "((f c b) 5 5" + after, {Flag_C}, {kBrokenFlag}},
      {before + "((f c b 1 2 3) 5 5)" + after, {Flag_C}, {kBrokenFlag}},
      {before + "((l x) 5 5)" + after, {Flag_C}, {kBrokenLine}},
      {before + "((l r))" + after, {Flag_C}, {kBrokenLine}},
      {before + "((b q) 5 5)" + after, {Flag_C}, {kBrokenBall}},
      {before + "((b) x)" + after, {Flag_C}, {kBrokenBall}},
      {before + "((p \"Rival) 5 5)" + after, {Flag_C}, {kBrokenPlayer}},
      {before + "((p Rival 3) 5 5)" + after, {Flag_C}, {kBrokenPlayer}},
      {before + "((p \"Rival\" 3))" + after, {Flag_C}, {kBrokenPlayer}},
      {before + "((Px) 5 5)" + after, {Flag_C}, {kBrokenPlayer}},
      // An object of no known kind is passed over.
      {before + "((z) 1 2)" + after, {Flag_C, Flag_CT}, {kUnknownObject}},
      // Cut sights are read up to the cut.
      {before + "((f c t) 3", {Flag_C}, {kBrokenFlag}},
      {before + "((f c", {Flag_C}, {kBrokenFlag}},
      {before + "((p \"Riv", {Flag_C}, {kBrokenPlayer}},
      {before + "((b) 4 5", {Flag_C}, {kBrokenBall}},
      {before, {Flag_C}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.sight);
    StartAs('l');
    EXPECT_EQ(See(c.sight), c.reports);
    EXPECT_THAT(SeenMarkers(), ElementsAreArray(c.seen));
    // Holds for the cut ball too: "((b) 4 5" has both its numbers, but without the closing bracket
    // nothing is delivered.
    EXPECT_FALSE(model().GetBall()->seen);
    EXPECT_FALSE(AnyPlayerDelivered());
  }
}

// --- Delivery ---

TEST_F(SightTest, AMarkerBeyondTheSightListIsNotTaken) {
  std::string sight = "(see 2";
  // Repeating one flag is enough to fill the list, since repeats are not merged.
  for (int i = 0; i < kMaxSeenMarkers; ++i) sight += " ((f c) 9 0)";
  // One more than the list holds, and nearer than the rest, 3 against 9: if its distance were
  // still compared after the refusal, it would become the closest marker.
  sight += " ((f c t) 3 0))";
  EXPECT_THAT(See(sight), ElementsAre("SeeMarker: too many markers in one sight"));
  EXPECT_EQ(player().num_seen_markers, kMaxSeenMarkers);
  EXPECT_FALSE(player().Marker[Flag_CT].seen);
  // The agent is never placed by a sighting that was not kept.
  EXPECT_EQ(player().ClosestMarker, Flag_C);
}

// Calls the delivery methods directly, without the parser's own check of the number. The parser
// turns a bad number into an unidentified sighting; here the whole delivery is refused.
TEST_F(SightTest, UniformNumbersOutsideTheTeamStopAtThePlayer) {
  const struct {
    const char *form;
    const char *operation;
    // Wraps each overload in one common signature, so the three ways of seeing and the three of
    // hearing a player go through the same checks.
    std::function<void(BasePlayer &, Unum)> deliver;
  } forms[] = {
      {"seen direction", "SeePlayer",
       [](BasePlayer &p, Unum n) { p.SeePlayer('r', n, 30.0f, kNow); }},
      {"seen distance", "SeePlayer",
       [](BasePlayer &p, Unum n) { p.SeePlayer('r', n, 12.0f, 30.0f, kNow); }},
      {"seen in full", "SeePlayer",
       [](BasePlayer &p, Unum n) {
         p.SeePlayer('r', n, 12.0f, 30.0f, 0.1f, 0.2f, 40.0f, 50.0f, kNow);
       }},
      {"heard position", "HearPlayer",
       [](BasePlayer &p, Unum n) { p.HearPlayer('r', n, 10, 5, 0.9f, 8, kNow); }},
      {"heard velocity", "HearPlayer",
       [](BasePlayer &p, Unum n) { p.HearPlayer('r', n, 10, 5, 0.9f, 0.1f, 0.2f, 0.8f, 8, kNow); }},
      {"heard directions", "HearPlayer",
       [](BasePlayer &p, Unum n) {
         p.HearPlayer('r', n, 10, 5, 0.9f, 0.1f, 0.2f, 0.8f, 30, 0.7f, 40, 0.7f, 8, kNow);
       }},
  };
  for (const auto &form : forms) {
    SCOPED_TRACE(form.form);
    // 0 and 12 lie just outside the valid 1 to 11; -1 and 99 lie further off on either side.
    for (const Unum num : {0, 12, -1, 99}) {
      SCOPED_TRACE(num);
      StartAs('l');
      // Opened after StartAs, so that it holds just what the delivery reports, which must be
      // exactly one message.
      ErrorCapture errors;
      form.deliver(player(), num);
      EXPECT_THAT(errors.reports(), ElementsAre(std::string(form.operation) + ": uniform number " +
                                                std::to_string(num) + " out of range"));
      EXPECT_FALSE(AnyPlayerDelivered());
    }
    // The counterpart on a fresh player: the highest valid number gets through in the same form,
    // so the refusals above are due to the number and not to the other arguments.
    StartAs('l');
    form.deliver(player(), 11);
    EXPECT_NE(model().GetOpponent(11), nullptr);
  }
}

}  // namespace
