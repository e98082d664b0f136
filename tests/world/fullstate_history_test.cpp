#include "world/fullstate_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/scanners.h"
#include "support/exact_text.h"
#include "support/game_log.h"
#include "support/parameter_fixture.h"
#include "support/recorded_log.h"
#include "support/test_player.h"

namespace {

// The game log keeps four decimals of positions and three of angles.
constexpr double kPosTol = 1e-3;
constexpr double kAngleTol = 1e-2;

// A message as the real server writes it, after its cycle number: a goalie ("g"), a player
// of a two-digit type, a velocity in exponent form, an opponent of the right side.
constexpr const char *kMessage =
    " (pmode play_on) (vmode high normal) (count 0 41 23 0 1 2 1 3) (arm (movable 0) "
    "(expires 0) (target 0 0) (count 0)) (score 2 1) ((b) 3.5 -7.25 0.4 -0.15) "
    "((p l 1 g) -50.1 2.5 0.01 -0.02 175.5 -30 (stamina 8000 1 1)) "
    "((p l 2 17) -6 -37.5 9.45e-05 -0.2 45 -30.5 (stamina 7995.04 0.893541 1)) "
    "((p r 11 3) 20.3129 -11.6441 0.105436 -0.218258 -64.0719 -24.26 (stamina 7945 1 1)))";

// The text after the cycle number, as the dispatcher hands it on.
const char *after_cycle(const char *message) {
  get_int(&message);
  return message;
}

bool near_angle(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)) <= kAngleTol; }

// What differs between a decoded message and the game log's show line; empty when all
// of it agrees.
std::string differences(const MP_FullstateWorld &world, const ScoredShow &show) {
  std::ostringstream out;
  const auto differs = [&out](const std::string &what, double got, double truth, double tol) {
    if (std::fabs(got - truth) > tol) out << what << " " << got << " != " << truth << "; ";
  };
  if (world.left_score != show.left_score || world.right_score != show.right_score)
    out << "score " << world.left_score << ":" << world.right_score << "; ";
  differs("ball x", world.ball.pos.x, show.truth.ball.x, kPosTol);
  differs("ball y", world.ball.pos.y, show.truth.ball.y, kPosTol);
  differs("ball vx", world.ball.vel.x, show.truth.ball_vel.x, kPosTol);
  differs("ball vy", world.ball.vel.y, show.truth.ball_vel.y, kPosTol);
  for (const char side : {'l', 'r'}) {
    const fullstate_player *const team = side == 'l' ? world.left_team : world.right_team;
    for (int unum = 1; unum <= 11; ++unum) {
      const std::string who = std::string(1, side) + std::to_string(unum);
      const fullstate_player &got = team[unum - 1];
      const auto truth = show.truth.states.find({side, unum});
      // The game log lists absent players too, with no state bits set.
      const bool present = truth != show.truth.states.end() && truth->second.state != 0;
      if (got.valid != present) {
        out << who << " valid " << got.valid << "; ";
        continue;
      }
      if (!present) continue;
      const PlayerTruth &t = truth->second;
      differs(who + " x", got.pos.x, t.pos.x, kPosTol);
      differs(who + " y", got.pos.y, t.pos.y, kPosTol);
      differs(who + " vx", got.vel.x, t.vel.x, kPosTol);
      differs(who + " vy", got.vel.y, t.vel.y, kPosTol);
      if (!near_angle(got.body_ang, t.body)) out << who << " body " << got.body_ang << "; ";
      if (!near_angle(got.neck_ang, t.neck)) out << who << " neck " << got.neck_ang << "; ";
    }
  }
  return out.str();
}

// Every fullstate message the left clients received decodes to the server's own record of
// that cycle. Both teams come in the server's frame, the right team's positions and angles
// unmirrored, exactly as the game log has them. While the clock stands still a cycle has
// several show lines; the message must agree with one of them. Before kick-off (cycle 0)
// the game log has no show line, so those messages are only required to decode.
TEST(FullstateWorld, DecodesEveryRecordedMessageAsTheGameLogShowsIt) {
  std::multimap<int, ScoredShow> shows;
  for (const ScoredShow &show : ReadScoredShows()) shows.emplace(show.cycle, show);
  ASSERT_FALSE(shows.empty());

  int compared = 0;
  for (const char *client : {"Quorvex_1", "Quorvex_2", "Quorvex_3"}) {
    for (const std::string &text : ReceivedTexts(client)) {
      if (text.rfind("(fullstate ", 0) != 0) continue;
      ExactText exact(text);
      const int cycle = get_int(exact.begin());
      MP_FullstateWorld world;
      ASSERT_TRUE(world.Parse_Fullstate(Time(cycle, 0), after_cycle(exact.begin()), 'l'))
          << client << ": " << text;
      EXPECT_TRUE(world.valid);
      EXPECT_EQ(world.time, Time(cycle, 0));

      const auto [first, last] = shows.equal_range(cycle);
      if (first == last) {
        EXPECT_EQ(cycle, 0) << client;
        continue;
      }
      std::string first_difference;
      bool matched = false;
      for (auto show = first; show != last && !matched; ++show) {
        const std::string diff = differences(world, show->second);
        matched = diff.empty();
        if (show == first) first_difference = diff;
      }
      EXPECT_TRUE(matched) << client << " cycle " << cycle << ": " << first_difference;
      ++compared;
    }
  }
  // Three clients over the whole game, so the comparison cannot have passed by skipping.
  EXPECT_GT(compared, 3 * 300);
}

TEST(FullstateWorld, ReadsEachPartOfTheMessage) {
  ExactText text(kMessage);
  MP_FullstateWorld world;
  ASSERT_TRUE(world.Parse_Fullstate(Time(54, 2), text.begin(), 'l'));
  EXPECT_TRUE(world.valid);
  EXPECT_EQ(world.time, Time(54, 2));
  EXPECT_EQ(world.left_score, 2);
  EXPECT_EQ(world.right_score, 1);
  EXPECT_FLOAT_EQ(world.ball.pos.x, 3.5f);
  EXPECT_FLOAT_EQ(world.ball.pos.y, -7.25f);
  EXPECT_FLOAT_EQ(world.ball.vel.x, 0.4f);
  EXPECT_FLOAT_EQ(world.ball.vel.y, -0.15f);

  const struct {
    const fullstate_player &got;
    Vector pos;
    Vector vel;
    double body;
    double neck;
  } players[] = {
      {world.left_team[0], {-50.1f, 2.5f}, {0.01f, -0.02f}, 175.5, -30},
      // After a two-digit type: a fixed-width skip of the head would read its "7" as x.
      {world.left_team[1], {-6, -37.5f}, {9.45e-05f, -0.2f}, 45, -30.5},
      {world.right_team[10], {20.3129f, -11.6441f}, {0.105436f, -0.218258f}, -64.0719, -24.26},
  };
  for (const auto &p : players) {
    EXPECT_TRUE(p.got.valid);
    EXPECT_FLOAT_EQ(p.got.pos.x, p.pos.x);
    EXPECT_FLOAT_EQ(p.got.pos.y, p.pos.y);
    EXPECT_FLOAT_EQ(p.got.vel.x, p.vel.x);
    EXPECT_FLOAT_EQ(p.got.vel.y, p.vel.y);
    EXPECT_DOUBLE_EQ(p.got.body_ang, p.body);
    EXPECT_DOUBLE_EQ(p.got.neck_ang, p.neck);
  }
  int valid_players = 0;
  for (int i = 0; i < 11; ++i)
    valid_players += world.left_team[i].valid + world.right_team[i].valid;
  EXPECT_EQ(valid_players, 3);
}

TEST(FullstateWorld, PlayerGroupsThatNameNoPlayerAreSkipped) {
  // Uniform numbers outside 1 to 11 and a side that is neither l nor r select nobody, and
  // the players after them are still read.
  const std::string text =
      " (score 0 0) ((b) 0 0 0 0) ((p l 12 0) 1 1 0 0 0 0 (stamina 8000 1 1)) "
      "((p l 0 0) 2 2 0 0 0 0 (stamina 8000 1 1)) ((p x 3 0) 3 3 0 0 0 0 (stamina 8000 1 1)) "
      "((p r 4 0) 4 -4 0 0 90 0 (stamina 8000 1 1)))";
  ExactText exact(text);
  MP_FullstateWorld world;
  ASSERT_TRUE(world.Parse_Fullstate(Time(7, 0), exact.begin(), 'l'));
  for (int i = 0; i < 11; ++i) {
    EXPECT_FALSE(world.left_team[i].valid) << i;
    EXPECT_EQ(world.right_team[i].valid, i == 3) << i;
  }
  EXPECT_FLOAT_EQ(world.right_team[3].pos.y, -4);
}

TEST(FullstateWorld, ACutMessageIsNotValid) {
  // Every proper prefix lacks the closing parenthesis, wherever the cut falls; the exact
  // heap block lets the sanitizer see any read past the cut.
  const std::string text = kMessage;
  for (std::size_t length = 0; length < text.size(); ++length) {
    ExactText cut(text, length);
    MP_FullstateWorld world;
    EXPECT_FALSE(world.Parse_Fullstate(Time(9, 0), cut.begin(), 'l')) << length;
    EXPECT_FALSE(world.valid) << length;
  }
}

TEST(FullstateWorld, AMalformedMessageIsNotValid) {
  const struct {
    const char *what;
    const char *text;
  } cases[] = {
      {"no score", " (pmode play_on) ((b) 0 0 0 0))"},
      {"a score of one number", " (score 1) ((b) 0 0 0 0))"},
      {"no ball", " (score 0 0) ((p l 1 g) 1 2 0 0 0 0 (stamina 8000 1 1)))"},
      {"a ball of three numbers", " (score 0 0) ((b) 1 2 3) ((p l 1 g) 1 2 0 0 0 0))"},
      {"a player of five values", " (score 0 0) ((b) 0 0 0 0) ((p l 1 g) 1 2 0 0 0 (stamina 1)))"},
      {"a player without a number", " (score 0 0) ((b) 0 0 0 0) ((p l g) 1 2 0 0 0 0))"},
      {"a player group left open", " (score 0 0) ((b) 0 0 0 0) ((p l 1 g) 1 2 0 0 0 0 )"},
      {"a whole message with its head", "(fullstate 3 (score 0 0) ((b) 0 0 0 0))"},
  };
  for (const auto &c : cases) {
    ExactText text(c.text);
    MP_FullstateWorld world;
    EXPECT_FALSE(world.Parse_Fullstate(Time(3, 0), text.begin(), 'l')) << c.what;
    EXPECT_FALSE(world.valid) << c.what;
  }
}

// A valid message whose ball lies at x, to tell the stored snapshots apart.
std::string message_with_ball_at(int x) {
  return " (score 0 0) ((b) " + std::to_string(x) + " 0 0 0) ((p l 1 g) -3 -37 0 0 0 0))";
}

class FullstateStore : public ::testing::Test {
 protected:
  void Store(Time time, const std::string &text) {
    ExactText exact(text);
    store_.Parse_new_Fullstate(time, exact.begin(), 'l');
  }
  // The ball x of every snapshot kept, newest first.
  std::vector<int> Kept() const {
    std::vector<int> xs;
    for (int i = 0; i < store_.frame_counter; ++i)
      xs.push_back(static_cast<int>(store_.frames[i].ball.pos.x));
    return xs;
  }
  MP_FullstateTimespace store_;
};

TEST_F(FullstateStore, KeepsOnlyNewerValidSnapshotsNewestFirst) {
  Store(Time(10, 0), message_with_ball_at(10));
  Store(Time(10, 0), message_with_ball_at(99));      // the same time
  Store(Time(9, 5), message_with_ball_at(98));       // earlier
  Store(Time(10, 1), message_with_ball_at(11));      // a later step of a stopped clock
  Store(Time(12, 0), " (score 0 0) ((b) 12 0 0))");  // malformed
  Store(Time(13, 0), message_with_ball_at(13));
  EXPECT_EQ(Kept(), (std::vector<int>{13, 11, 10}));
  EXPECT_TRUE(store_.frames[0].valid);
  EXPECT_EQ(store_.frames[0].time, Time(13, 0));
}

TEST_F(FullstateStore, TheThirtyFirstSnapshotDropsTheOldest) {
  for (int t = 1; t <= 31; ++t) Store(Time(t, 0), message_with_ball_at(t));
  std::vector<int> newest_first;
  for (int t = 31; t >= 2; --t) newest_first.push_back(t);
  EXPECT_EQ(Kept(), newest_first);
  EXPECT_EQ(store_.GetWorld(Time(1, 0)), nullptr);
  ASSERT_NE(store_.GetWorld(Time(2, 0)), nullptr);
  EXPECT_EQ(store_.GetWorld(Time(2, 0)), &store_.frames[29]);
}

TEST_F(FullstateStore, FindsASnapshotByItsExactTime) {
  EXPECT_EQ(store_.GetWorld(Time(5, 0)), nullptr);  // nothing stored yet
  for (const int t : {5, 6, 8}) Store(Time(t, 0), message_with_ball_at(t));
  Store(Time(8, 1), message_with_ball_at(81));
  const struct {
    Time time;
    int ball_x;  // 0: no snapshot
  } cases[] = {
      {Time(5, 0), 5},  {Time(6, 0), 6}, {Time(8, 0), 8},
      {Time(8, 1), 81}, {Time(7, 0), 0},  // skipped
      {Time(4, 0), 0},                    // older than the oldest
      {Time(8, 2), 0},                    // later than the newest
      {Time(9, 0), 0},
  };
  for (const auto &c : cases) {
    const MP_FullstateWorld *const world = store_.GetWorld(c.time);
    if (c.ball_x == 0) {
      EXPECT_EQ(world, nullptr) << c.time.t << "," << c.time.s;
    } else {
      ASSERT_NE(world, nullptr) << c.time.t << "," << c.time.s;
      EXPECT_EQ(world->time, c.time);
      EXPECT_FLOAT_EQ(world->ball.pos.x, static_cast<float>(c.ball_x));
    }
  }
}

// The player hands each fullstate message, with the time of its body sense, to the
// process-wide history.
class FullstateDispatch : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    FULLSTATE = MP_FullstateTimespace();
    player_.ReadInitReply("(init l 1 play_on)");
  }
  void TearDown() override {
    FULLSTATE = MP_FullstateTimespace();
    ParameterTest::TearDown();
  }
  void Parse(const std::string &text) {
    ExactText exact(text);
    player_.Parse(exact.data());
  }
  TestPlayer player_;
};

TEST_F(FullstateDispatch, RecordedMessagesReachTheHistory) {
  const std::vector<std::string> texts = ReceivedTexts("Quorvex_1");
  std::string sense_50, fullstate_50;
  for (const std::string &text : texts) {
    if (text.rfind("(sense_body 50 ", 0) == 0) sense_50 = text;
    if (text.rfind("(fullstate 50 ", 0) == 0) fullstate_50 = text;
  }
  ASSERT_FALSE(sense_50.empty());
  ASSERT_FALSE(fullstate_50.empty());

  Parse(sense_50);
  ASSERT_EQ(player_.CurrentTime, Time(50, 0));
  Parse(fullstate_50);
  const MP_FullstateWorld *const world = FULLSTATE.GetWorld(Time(50, 0));
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(FULLSTATE.frame_counter, 1);
  // The game log's cycle 50: l1 at (0.3529, -30.1446) facing -48.352, r3 at
  // (20.3129, -11.6441).
  EXPECT_NEAR(world->left_team[0].pos.x, 0.3529, kPosTol);
  EXPECT_NEAR(world->left_team[0].pos.y, -30.1446, kPosTol);
  EXPECT_NEAR(world->left_team[0].body_ang, -48.352, kAngleTol);
  EXPECT_NEAR(world->right_team[2].pos.x, 20.3129, kPosTol);
  EXPECT_NEAR(world->right_team[2].pos.y, -11.6441, kPosTol);

  // The same message again in the same step is not stored twice.
  Parse(fullstate_50);
  EXPECT_EQ(FULLSTATE.frame_counter, 1);
}

// The server writes the receiver's goals first, so "(score 2 1)" gives a player on the
// right side the 2; positions and teams stay in the server's frame for either side.
TEST_F(FullstateDispatch, TheScoreIsKeptBySideForAPlayerOfEitherSide) {
  const struct {
    const char *reply;
    int left, right;
  } cases[] = {{"(init l 4 play_on)", 2, 1}, {"(init r 4 play_on)", 1, 2}};
  int cycle = 60;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reply);
    TestPlayer player;
    player.ReadInitReply(c.reply);
    player.update_time(++cycle);
    player.Parse(ExactText("(fullstate " + std::to_string(cycle) + kMessage).data());
    const MP_FullstateWorld *const world = FULLSTATE.GetWorld(Time(cycle, 0));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->left_score, c.left);
    EXPECT_EQ(world->right_score, c.right);
    EXPECT_FLOAT_EQ(world->right_team[10].pos.x, 20.3129f);
  }
}

}  // namespace
