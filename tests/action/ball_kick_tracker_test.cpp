#include "action/ball_kick_tracker.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/msg.h>

#include <cfloat>
#include <map>
#include <set>
#include <vector>

#include "action/behaviour_fixture.h"
#include "config/client_params.h"
#include "runtime/external_timer.h"
#include "support/game_log.h"
#include "world/player_object.h"

namespace {

// With the default player type a player counts as near within 1.7 kickable areas:
// 1.7 * (0.085 + 0.7 + 0.3) = 1.8445 m.

// A ball rolling along +x at 1 m per cycle, slowing by ball_decay 0.94 (0, 1, 1.94, 2.8236),
// kicked at cycle 13 towards +y at 1.5 m per cycle (1.5, 1.41, 1.3254, 1.245876).
constexpr float kTurnX = 2.8236f;
const std::map<int, Vector> kKickedTrack = {
    {10, {0, 0}},         {11, {1, 0}},          {12, {1.94f, 0}},        {13, {kTurnX, 0}},
    {14, {kTurnX, 1.5f}}, {15, {kTurnX, 2.91f}}, {16, {kTurnX, 4.2354f}}, {17, {kTurnX, 5.481276f}},
};

class KickTrackerTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // Far from every ball of these tests; the scanner counts this player as a teammate.
    Localise(Vector(-40, 30), 0);
  }

  // Places (side, num), taking its object the first time.
  void Place(char side, Unum num, Vector pos) {
    PlayerObject *const known = model().GetPlayer(side, num);
    PlayerObject &p = known ? *known : Take(side, num, pos);
    p.gpos = pos;
    p.gconf = 1;
    p.gtime = player().CurrentTime;
  }

  // The model no longer believes in (side, num).
  void Forget(char side, Unum num) { model().GetPlayer(side, num)->gconf = 0; }

  void Add(int cycle, Vector pos) { scanner_.DodajPunkt(Time(cycle, 0), pos, &behaviour()); }
  void AddTrack(const std::map<int, Vector> &track, int from, int to) {
    for (auto it = track.lower_bound(from); it != track.end() && it->first <= to; ++it)
      Add(it->first, it->second);
  }

  const MP_SkanerPilki::TimePos &PointOf(int cycle) const {
    for (int i = 0; i < scanner_.il_punktow; ++i)
      if (scanner_.punkty[i].time == Time(cycle, 0)) return scanner_.punkty[i];
    ADD_FAILURE() << "no point of cycle " << cycle;
    return scanner_.punkty[0];
  }
  std::vector<PosType> Types() const {
    std::vector<PosType> types;
    for (int i = scanner_.il_punktow - 1; i >= 0; --i) types.push_back(scanner_.punkty[i].type);
    return types;  // oldest first
  }
  std::set<int> KickedCycles() const {
    std::set<int> cycles;
    for (int i = 0; i < scanner_.il_punktow; ++i)
      if (scanner_.punkty[i].kick) cycles.insert(scanner_.punkty[i].time.t);
    return cycles;
  }

  MP_SkanerPilki scanner_;
};

TEST_F(KickTrackerTest, APointNotAfterTheNewestIsIgnored) {
  Add(10, Vector(1, 2));
  Add(10, Vector(5, 5));
  Add(9, Vector(6, 6));
  scanner_.DodajPunkt(Time(9, 4), Vector(7, 7), &behaviour());
  ASSERT_EQ(scanner_.il_punktow, 1);
  EXPECT_EQ(scanner_.punkty[0].pos, Vector(1, 2));
  EXPECT_EQ(scanner_.punkty[0].type, T_noise);

  // A later step of a stopped clock is newer.
  scanner_.DodajPunkt(Time(10, 1), Vector(3, 2), &behaviour());
  EXPECT_EQ(scanner_.il_punktow, 2);
}

TEST_F(KickTrackerTest, TwoPointsMakeALine) {
  Add(10, Vector(0, 0));
  Add(11, Vector(4, -3));
  EXPECT_EQ(Types(), (std::vector<PosType>{T_line_begin, T_line_end}));
  EXPECT_EQ(scanner_.punkty[0].pos, Vector(4, -3));
  EXPECT_EQ(scanner_.punkty[0].closest_teammate, -1);
  EXPECT_EQ(scanner_.punkty[0].dist_teammate, FLT_MAX);
}

TEST_F(KickTrackerTest, AThirdPointExtendsTheLineWhileItFollowsTheDecayingPath) {
  // (0,0), (1,0) and the decayed step to x 1.94, off the axis by y. The forecast for the
  // third step is (0.94, 0), so it misses by y. For y 0.3 the fitted line has
  // A = -0.3/1.94 = -0.154639, B = 1 through p2 = (0.01, -0.05), C = 0.051546; the
  // distances 0.051546, 0.103093, 0.051546 over sqrt(1 + A^2) = 1.011887 average 0.067921,
  // and 0.3 + 0.067921 < 0.8. For y 0.7 the miss alone with the line's 0.150847 passes 0.8.
  const struct {
    float y;
    bool extends;
  } cases[] = {{0.3f, true}, {0.7f, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.y);
    scanner_.Reset();
    Add(10, Vector(0, 0));
    Add(11, Vector(1, 0));
    Add(12, Vector(1.94f, c.y));
    EXPECT_NEAR(scanner_.punkty[0].prediction_error, c.y, 1e-5);
    EXPECT_EQ(scanner_.jest_linia, c.extends ? TRUE : FALSE);
    if (c.extends) {
      EXPECT_EQ(Types(), (std::vector<PosType>{T_line_begin, T_line_middle, T_line_end}));
      EXPECT_NEAR(scanner_.punkty[0].line_error, 0.067921, 1e-5);
      EXPECT_EQ(scanner_.dlugosc_ostatniej_linii, 2);
      // The ends: the mean (0.98, 0.1) less and plus half the extent (-1.94, -0.3).
      expect_near(scanner_.pop_p1, Vector(1.95f, 0.25f));
      expect_near(scanner_.pop_p2, Vector(0.01f, -0.05f));
    } else {
      // The two-point line ends; too short to have been kicked.
      EXPECT_EQ(Types(), (std::vector<PosType>{T_line_begin, T_line_end, T_noise}));
      EXPECT_EQ(scanner_.byl_koniec_linii, FALSE);
      EXPECT_EQ(scanner_.wstawiaj_kick_przy_line_begin, FALSE);
    }
  }
}

TEST_F(KickTrackerTest, OnlyStepsOneCycleApartFeedTheForecast) {
  // The decaying ball of 0, 1, 1.94, 2.8236 seen at cycles 10, 12 and 13 only. The step
  // over the gap (1.94) is no single-cycle step, so nothing is forecast for 12 to 13 and
  // the straight run grows; taking it as one would forecast 1.8236 against 0.8836.
  Add(10, Vector(0, 0));
  Add(12, Vector(1.94f, 0));
  Add(13, Vector(kTurnX, 0));
  EXPECT_EQ(scanner_.jest_linia, TRUE);
  EXPECT_EQ(Types(), (std::vector<PosType>{T_line_begin, T_line_middle, T_line_end}));
  EXPECT_FLOAT_EQ(scanner_.punkty[0].prediction_error, 0);

  // From 13 on the steps are single cycles again: 12 to 13 forecasts 0.8836 * 0.94 =
  // 0.830584 for 13 to 14, and a ball that stops misses it by that much, which ends the run.
  Add(14, Vector(kTurnX, 0));
  EXPECT_NEAR(scanner_.punkty[0].prediction_error, 0.830584, 1e-5);
  EXPECT_EQ(scanner_.jest_linia, FALSE);
}

TEST_F(KickTrackerTest, AStepFromCycleZeroFeedsNoForecast) {
  // The ball at x 0, 2, 3: steps back of -2 and -1. Averaged, the first forecasts
  // -2 * 0.94 = -1.88 for the second, a miss of 0.88 that ends the run; a step that leaves
  // cycle 0, where the clock stood before kick-off, is no ball motion and forecasts nothing.
  const struct {
    const char *what;
    Time times[3];
    bool extends;
    float prediction_error;
  } cases[] = {
      {"leaving the stopped cycle 0", {Time(0, 3), Time(1, 0), Time(2, 0)}, true, 0},
      {"running cycles", {Time(5, 0), Time(6, 0), Time(7, 0)}, false, 0.88f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scanner_.Reset();
    const float xs[] = {0, 2, 3};
    for (int k = 0; k < 3; ++k) scanner_.DodajPunkt(c.times[k], Vector(xs[k], 0), &behaviour());
    EXPECT_EQ(scanner_.jest_linia, c.extends ? TRUE : FALSE);
    EXPECT_NEAR(scanner_.punkty[0].prediction_error, c.prediction_error, 1e-5);
  }
}

TEST_F(KickTrackerTest, ASharpTurnEndsTheLineAndMarksAKickNearAPlayer) {
  // The turn at (2.8236, 0), cycle 13. Each point records who stood near the point before
  // it. The forecast step (0.830584, 0) misses the kicked (0, 1.5) by 1.71.
  struct Player {
    char side;
    Unum num;
    Vector pos;
  };
  const struct {
    const char *what;
    std::vector<Player> players;
    std::set<int> kicked_at_break;
    std::set<int> kicked;  // once the run after the kick has three steps
    KickType last;
    Bool found;
    int number;
  } cases[] = {
      // 0.60 from the turn and 1.05 from (1.94, 0): recorded at 13 and 14; 13 is marked at
      // the break, 14 when the run after it has three steps.
      {"teammate at the turn", {{'l', 5, {2.8f, 0.6f}}}, {13}, {13, 14}, Kick_teammate, TRUE, 5},
      {"opponent at the turn", {{'r', 5, {2.8f, 0.6f}}}, {13}, {13, 14}, Kick_opponent, TRUE, -5},
      // Opponent 7 is 0.51 from the turn and 1.08 from (1.94, 0).
      {"both at the turn",
       {{'l', 5, {2.8f, 0.6f}}, {'r', 7, {2.9f, -0.5f}}},
       {13},
       {13, 14},
       Kick_both,
       TRUE,
       0},
      // 1.13 from the turn but 2.01 from (1.94, 0): only the kicked point records him, so
      // the break marks that point instead.
      {"teammate past the turn", {{'l', 5, {3.95f, 0}}}, {14}, {14}, Kick_teammate, TRUE, 5},
      // Straight above the turn: 1.8 is within reach, 1.9 is not.
      {"teammate 1.8 from the turn",
       {{'l', 9, {kTurnX, 1.8f}}},
       {14},
       {14},
       Kick_teammate,
       TRUE,
       9},
      {"teammate 1.9 from the turn", {{'l', 9, {kTurnX, 1.9f}}}, {}, {}, Kick_none, FALSE, 0},
      {"nobody", {}, {}, {}, Kick_none, FALSE, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scanner_.Reset();
    for (const Player &p : c.players) Place(p.side, p.num, p.pos);

    AddTrack(kKickedTrack, 10, 13);
    EXPECT_EQ(Types(),
              (std::vector<PosType>{T_line_begin, T_line_middle, T_line_middle, T_line_end}));
    EXPECT_EQ(scanner_.dlugosc_ostatniej_linii, 3);

    Add(14, kKickedTrack.at(14));
    EXPECT_EQ(scanner_.jest_linia, FALSE);
    EXPECT_EQ(scanner_.byl_koniec_linii, TRUE);
    EXPECT_EQ(scanner_.czas_konca_linii, Time(13, 0));
    EXPECT_EQ(scanner_.pos_konca_linii, Vector(kTurnX, 0));
    EXPECT_EQ(scanner_.punkty[0].type, T_noise);
    EXPECT_EQ(KickedCycles(), c.kicked_at_break);

    // Two steps after the kick are too few to mark the run's beginning.
    AddTrack(kKickedTrack, 15, 16);
    EXPECT_EQ(KickedCycles(), c.kicked_at_break);
    Add(17, kKickedTrack.at(17));
    EXPECT_EQ(PointOf(14).type, T_line_begin);
    EXPECT_EQ(scanner_.punkty[0].type, T_line_end);
    EXPECT_EQ(scanner_.jest_linia, TRUE);
    EXPECT_EQ(KickedCycles(), c.kicked);
    EXPECT_EQ(scanner_.wstawiaj_kick_przy_line_begin, c.kicked.count(14) ? FALSE : TRUE);

    EXPECT_EQ(scanner_.LastKick(MP_SkanerPilki::kPoints), c.last);
    int number = 99;
    EXPECT_EQ(scanner_.LastKickNumber(number, MP_SkanerPilki::kPoints), c.found);
    EXPECT_EQ(number, c.number);
    // The kick at 14 is the fourth newest point (17, 16, 15, 14).
    EXPECT_EQ(scanner_.LastKick(3), Kick_none);
    if (c.kicked.count(14)) {
      EXPECT_EQ(scanner_.LastKick(4), c.last);
    }

    for (const Player &p : c.players) Forget(p.side, p.num);
  }
}

TEST_F(KickTrackerTest, ATwoPointRunThatTurnsIsNoKick) {
  // After the kick at 13, the run 14-15 is only two points when 16 turns it sharply, with
  // opponent 8 near 14 (1.46) and 15 (0.38). The kicked line's length of three must not be
  // taken for this run's.
  Place('l', 5, Vector(2.8f, 0.6f));
  Place('r', 8, Vector(3.2f, 2.91f));
  AddTrack(kKickedTrack, 10, 15);
  Add(16, Vector(4.5f, 2.91f));
  EXPECT_EQ(scanner_.jest_linia, FALSE);
  EXPECT_EQ(KickedCycles(), (std::set<int>{13}));
  EXPECT_EQ(scanner_.czas_konca_linii, Time(13, 0));
  int number = 0;
  EXPECT_EQ(scanner_.LastKickNumber(number, MP_SkanerPilki::kPoints), TRUE);
  EXPECT_EQ(number, 5);
}

TEST_F(KickTrackerTest, AFullHistoryDropsTheOldestAndRepairsTheNewOldest) {
  // A ball lying still: one run that can no longer grow once it begins at index 49.
  std::map<int, Vector> still;
  for (int t = 1; t <= 51; ++t) still[t] = Vector(5, 5);
  // A short run ended by a sharp turn, then the ball still at the turn.
  std::map<int, Vector> turned = {{1, {0, 0}}, {2, {1, 0}}};
  for (int t = 3; t <= 51; ++t) turned[t] = Vector(1, 5);

  const struct {
    const char *what;
    const std::map<int, Vector> &track;
    PosType newest;         // of cycle 50
    PosType oldest_before;  // of cycle 2, the next oldest, after 50 points
    PosType oldest_after;   // of cycle 2 once cycle 1 is dropped
  } cases[] = {
      // A run that begins at index 49 does not grow: cycle 50 breaks it.
      {"a run loses its beginning", still, T_noise, T_line_middle, T_line_begin},
      // The run from cycle 3 begins at index 47 and grows.
      {"a run loses all but its end", turned, T_line_end, T_line_end, T_noise},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    scanner_.Reset();
    AddTrack(c.track, 1, 50);
    ASSERT_EQ(scanner_.il_punktow, MP_SkanerPilki::kPoints);
    EXPECT_EQ(scanner_.punkty[0].type, c.newest);
    EXPECT_EQ(scanner_.punkty[48].type, c.oldest_before);

    Add(51, c.track.at(51));
    EXPECT_EQ(scanner_.il_punktow, MP_SkanerPilki::kPoints);
    EXPECT_EQ(scanner_.punkty[0].time, Time(51, 0));
    EXPECT_EQ(scanner_.punkty[49].time, Time(2, 0));
    EXPECT_EQ(scanner_.punkty[49].type, c.oldest_after);
  }
}

TEST_F(KickTrackerTest, ResetForgetsThePath) {
  Place('l', 5, Vector(2.8f, 0.6f));
  AddTrack(kKickedTrack, 10, 17);
  ASSERT_EQ(scanner_.LastKick(MP_SkanerPilki::kPoints), Kick_teammate);

  scanner_.Reset();
  EXPECT_EQ(scanner_.il_punktow, 0);
  EXPECT_EQ(scanner_.jest_linia, FALSE);
  EXPECT_EQ(scanner_.dlugosc_ostatniej_linii, 0);
  EXPECT_EQ(scanner_.byl_koniec_linii, FALSE);
  EXPECT_EQ(scanner_.wstawiaj_kick_przy_line_begin, FALSE);
  EXPECT_EQ(scanner_.czas_konca_linii, Time());
  EXPECT_EQ(scanner_.LastKick(MP_SkanerPilki::kPoints), Kick_none);
  for (const MP_SkanerPilki::TimePos &p : scanner_.punkty) {
    EXPECT_EQ(p.kick, FALSE);
    EXPECT_EQ(p.closest_teammate, -1);
  }
  // An earlier time is accepted again.
  Add(3, Vector(1, 1));
  EXPECT_EQ(scanner_.il_punktow, 1);
}

// The path is drawn on the viewer's queue: every stored step but the newest as a line in
// colour 1, a circle of 0.6 in colour 0 round a kicked point, a flush after every fifth step
// and one at the end.
class KickTrackerDrawingTest : public KickTrackerTest {
 protected:
  void SetUp() override {
    KickTrackerTest::SetUp();
    saved_msg_id_ = MsgID;
    queue_ = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    ASSERT_NE(queue_, -1);
  }
  void TearDown() override {
    CP_external_timer = 0;
    MsgID = saved_msg_id_;
    if (queue_ != -1) msgctl(queue_, IPC_RMID, nullptr);
    KickTrackerTest::TearDown();
  }
  void Listen() {
    MsgID = queue_;
    CP_external_timer = 1;
  }
  // The batches sent, in order.
  std::vector<std::vector<DrawInfo>> Batches() {
    std::vector<std::vector<DrawInfo>> batches;
    MessageStruct message;
    for (ssize_t bytes;
         (bytes = msgrcv(queue_, &message, kMessagePayloadBytes, 0, IPC_NOWAIT)) >= 0;) {
      EXPECT_EQ(message.mtype, DrawingsMessageType(2, 0));
      batches.emplace_back(message.DRW, message.DRW + bytes / sizeof(DrawInfo));
    }
    return batches;
  }

  int queue_ = -1;
  int saved_msg_id_ = 0;
};

TEST_F(KickTrackerDrawingTest, DrawsTheStoredPathAndItsKicks) {
  Place('l', 5, Vector(2.8f, 0.6f));
  AddTrack(kKickedTrack, 10, 15);  // 13 is marked as the kick
  Listen();
  Add(16, kKickedTrack.at(16));

  const auto line = [](int from, int to) {
    const Vector a = kKickedTrack.at(from);
    const Vector b = kKickedTrack.at(to);
    return DrawInfo{DRAW_line, a.x, a.y, b.x - a.x, b.y - a.y, 1};
  };
  const Vector kick = kKickedTrack.at(13);
  const std::vector<std::vector<DrawInfo>> expected = {
      {line(15, 14), line(14, 13), line(13, 12),
       DrawInfo{DRAW_ellipse, kick.x, kick.y, 0.6f, 0.6f, 0}, line(12, 11), line(11, 10),
       DrawInfo{DRAW_none, 0, 0, 0, 0, 0}},
      {DrawInfo{DRAW_none, 0, 0, 0, 0, 0}},
  };
  const std::vector<std::vector<DrawInfo>> batches = Batches();
  ASSERT_EQ(batches.size(), expected.size());
  for (std::size_t b = 0; b < expected.size(); ++b) {
    ASSERT_EQ(batches[b].size(), expected[b].size()) << b;
    for (std::size_t r = 0; r < expected[b].size(); ++r) {
      SCOPED_TRACE(testing::Message() << "batch " << b << " record " << r);
      const DrawInfo &got = batches[b][r];
      const DrawInfo &want = expected[b][r];
      EXPECT_EQ(got.type, want.type);
      EXPECT_FLOAT_EQ(got.x, want.x);
      EXPECT_FLOAT_EQ(got.y, want.y);
      EXPECT_FLOAT_EQ(got.dx, want.dx);
      EXPECT_FLOAT_EQ(got.dy, want.dy);
      EXPECT_EQ(got.color, want.color);
    }
  }
}

// The ball of the recorded game, seen every cycle with the players where the game log has
// them. The clients' kicks never reached it: it lay still at the centre until the goal at
// cycle 115, when the referee placed it for the goal kick at (47, 9.16), with no player
// within 6 m. The path is one still run, broken by the jump, then another, and no kick.
TEST_F(KickTrackerTest, RecordedBallTrackAroundTheGoal) {
  const std::map<int, ShowTruth> shows = ReadRunningCycles();
  ASSERT_TRUE(shows.count(114) && shows.count(116) && !shows.count(115));

  const auto feed = [&](int from, int to) {
    for (auto it = shows.lower_bound(from); it != shows.end() && it->first <= to; ++it) {
      AtCycle(it->first);
      for (const auto &[who, state] : it->second.states) {
        if (state.state == 0) continue;  // not on the field
        if (who == std::make_pair('l', 2)) {
          Localise(state.pos, state.body);
        } else {
          Place(who.first, who.second, state.pos);
        }
      }
      Add(it->first, it->second.ball);
    }
  };

  feed(105, 114);
  EXPECT_EQ(scanner_.jest_linia, TRUE);
  EXPECT_EQ(scanner_.dlugosc_ostatniej_linii, 9);
  EXPECT_EQ(PointOf(105).type, T_line_begin);
  EXPECT_EQ(PointOf(114).type, T_line_end);

  feed(116, 116);
  EXPECT_EQ(scanner_.jest_linia, FALSE);
  EXPECT_EQ(scanner_.byl_koniec_linii, TRUE);
  EXPECT_EQ(scanner_.czas_konca_linii, Time(114, 0));
  EXPECT_EQ(scanner_.pos_konca_linii, Vector(0, 0));

  feed(117, 125);
  EXPECT_EQ(PointOf(116).type, T_line_begin);
  EXPECT_EQ(PointOf(125).type, T_line_end);
  EXPECT_EQ(scanner_.dlugosc_ostatniej_linii, 9);
  EXPECT_EQ(scanner_.il_punktow, 20);
  for (int i = 0; i < scanner_.il_punktow; ++i) {
    EXPECT_EQ(scanner_.punkty[i].closest_teammate, -1) << i;
    EXPECT_EQ(scanner_.punkty[i].closest_opponent, -1) << i;
  }
  EXPECT_TRUE(KickedCycles().empty());
  EXPECT_EQ(scanner_.LastKick(MP_SkanerPilki::kPoints), Kick_none);
  // No kick was marked, so the break still waits for a kicker at the next run's beginning.
  EXPECT_EQ(scanner_.wstawiaj_kick_przy_line_begin, TRUE);
}

}  // namespace
