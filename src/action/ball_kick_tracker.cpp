#include "action/ball_kick_tracker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "action/base_behaviour.h"
#include "config/server_params.h"

MP_SkanerPilki skaner[kTeamSize];

namespace {

using TimePos = MP_SkanerPilki::TimePos;

constexpr int kNoPlayer = -1;
constexpr float kNoDistance = FLT_MAX;

// A player this many kickable areas from the point where the path broke may have kicked.
constexpr float kKickerReach = 1.7f;
// Prediction miss plus line spread (metres) that still counts as the same straight run.
constexpr float kLineTolerance = 0.8f;
// A run whose beginning sits this deep in the history can still grow by one point.
constexpr int kLongestGrowingLine = MP_SkanerPilki::kPoints - 2;
// Shorter runs are too few points to tell a kick from noise.
constexpr int kShortestKickedLine = 3;
// Below this x extent the run is taken as vertical, so the slope is never divided by ~0.
constexpr float kVerticalExtent = 0.001f;

constexpr int kTrackColor = 1;
constexpr int kKickColor = 0;
constexpr float kKickMarkRadius = 0.6f;
constexpr int kFlushEvery = 5;

// Of the default player type.
float kickable_area() { return SP_ball_size + SP_kickable_margin + SP_player_size; }

bool has_nearby_player(const TimePos &p) {
  return p.closest_teammate != kNoPlayer || p.closest_opponent != kNoPlayer;
}

// Number and distance of a player found near a point, or none when it is too far.
void keep_if_near(Unum number, float dist, int *kept_number, float *kept_dist) {
  if (number == 0 || dist > kKickerReach * kickable_area()) return;
  *kept_number = number;
  *kept_dist = dist;
}

// Draws the path seen so far, older than the newest point, with its kicks marked.
void draw_path(const TimePos *points, int count, BaseBehaviour *b) {
  for (int j = 1; j <= count - 2; ++j) {
    b->DrawLine(points[j].pos, points[j + 1].pos, kTrackColor);
    if (points[j].kick) b->DrawEllipse(points[j].pos, kKickMarkRadius, kKickColor);
    if (j % kFlushEvery == 0) b->DrawFlush();
  }
  b->DrawFlush();
}

// Keeps in now the nearest teammate and opponent to turn, the point where the path may have
// broken, when they are near enough to have kicked.
void note_players_near(TimePos &now, Vector turn, BaseBehaviour *b) {
  const Unum mate = b->ClosestTeammateTo(turn, TRUE);
  if (mate != 0)
    keep_if_near(mate, b->TeammateDistanceTo(mate, turn), &now.closest_teammate,
                 &now.dist_teammate);
  const Unum opponent = b->ClosestOpponentTo(turn);
  if (opponent != 0)
    keep_if_near(opponent, b->OpponentDistanceTo(opponent, turn), &now.closest_opponent,
                 &now.dist_opponent);
}

// The run from its beginning to the newest point: its mean, its extent (newest towards
// oldest) and how well the last displacement follows the decaying earlier ones.
struct RunMotion {
  Vector mean;
  Vector extent;
  float prediction_miss = 0;  // of the last displacement; 0 until one was forecast
  bool forecast = false;      // whether any displacement was one cycle long
};

RunMotion follow_run(const TimePos *points, int begin) {
  RunMotion run;
  run.mean = points[begin].pos;
  Vector weighted_steps;
  Vector forecast_step;
  int averaged = 0;
  for (int j = begin - 1; j >= 0; --j) {
    run.mean += points[j].pos;
    const Vector step = points[j + 1].pos - points[j].pos;
    run.extent += step;
    if (averaged > 0) run.prediction_miss = (forecast_step - step).mod();
    // Cycle 0 is the clock standing before kick-off: its steps are no ball motion.
    const Time older = points[j + 1].time;
    if (older != 0 && points[j].time == older + 1) {
      weighted_steps = weighted_steps * SP_ball_decay + step;
      ++averaged;
      forecast_step = weighted_steps / static_cast<float>(averaged) * SP_ball_decay;
    }
  }
  run.mean /= static_cast<float>(begin + 1);
  run.forecast = averaged > 0;
  return run;
}

// The mean distance of the run's points from the line along extent through the point on it.
float line_spread(const TimePos *points, int begin, Vector extent, Vector on_line) {
  const bool vertical = std::fabs(extent.x) < kVerticalExtent;
  const float a = vertical ? 1 : -extent.y / extent.x;
  const float b = vertical ? 0 : 1;
  const float c = -(a * on_line.x + b * on_line.y);
  const float norm = std::sqrt(a * a + b * b);
  float spread = 0;
  for (int j = 0; j <= begin; ++j)
    spread += std::fabs(a * points[j].pos.x + b * points[j].pos.y + c);
  return spread / norm / static_cast<float>(begin + 1);
}

// The newest point among the newest time_steps_back that is marked as a kick.
const TimePos *newest_kick(const TimePos *points, int count, int time_steps_back) {
  const int searched = std::clamp(time_steps_back, 0, count);
  const TimePos *const found =
      std::find_if(points, points + searched, [](const TimePos &p) { return p.kick == TRUE; });
  return found == points + searched ? nullptr : found;
}

}  // namespace

MP_SkanerPilki::TimePos::TimePos() { Reset(); }

void MP_SkanerPilki::TimePos::Reset() {
  type = T_noise;
  line_error = 0;
  prediction_error = 0;
  kick = FALSE;
  closest_teammate = kNoPlayer;
  closest_opponent = kNoPlayer;
  dist_teammate = kNoDistance;
  dist_opponent = kNoDistance;
}

void MP_SkanerPilki::Reset() { *this = MP_SkanerPilki(); }

void MP_SkanerPilki::DodajPunkt(Time time, Vector new_pos, BaseBehaviour *b) {
  if (il_punktow > 0 && punkty[0].time >= time) return;
  PushPoint(time, new_pos);
  if (il_punktow == 1) return;

  TimePos &now = punkty[0];
  TimePos &previous = punkty[1];
  if (previous.type != T_line_end) {
    previous.type = T_line_begin;
    now.type = T_line_end;
    return;
  }
  const TimePos *const begin_point = std::find_if(
      punkty + 1, punkty + il_punktow, [](const TimePos &p) { return p.type == T_line_begin; });
  if (begin_point == punkty + il_punktow) return;
  const int begin = static_cast<int>(begin_point - punkty);

  draw_path(punkty, il_punktow, b);
  note_players_near(now, previous.pos, b);

  const RunMotion run = follow_run(punkty, begin);
  if (run.forecast) now.prediction_error = run.prediction_miss;
  const Vector newest_end = run.mean - run.extent / 2;
  const Vector oldest_end = run.mean + run.extent / 2;
  now.line_error = line_spread(punkty, begin, run.extent, oldest_end);

  if (run.prediction_miss + now.line_error < kLineTolerance && begin <= kLongestGrowingLine) {
    ExtendRun(begin, newest_end, oldest_end);
  } else {
    EndRun(begin);
  }
}

void MP_SkanerPilki::PushPoint(Time time, Vector pos) {
  if (il_punktow == kPoints) {
    std::copy_backward(punkty, punkty + kPoints - 1, punkty + kPoints);
    // The run that lost its first point starts at the new oldest one instead.
    TimePos &oldest = punkty[kPoints - 1];
    if (oldest.type == T_line_middle) {
      oldest.type = T_line_begin;
    } else if (oldest.type == T_line_end) {
      oldest.type = T_noise;
    }
  } else {
    std::copy_backward(punkty, punkty + il_punktow, punkty + il_punktow + 1);
    ++il_punktow;
  }
  TimePos &now = punkty[0];
  now.Reset();
  now.time = time;
  now.pos = pos;
}

void MP_SkanerPilki::ExtendRun(int begin, Vector newest_end, Vector oldest_end) {
  punkty[1].type = T_line_middle;
  punkty[0].type = T_line_end;
  jest_linia = TRUE;
  dlugosc_ostatniej_linii = begin;
  byl_koniec_linii = FALSE;
  pop_p1 = newest_end;
  pop_p2 = oldest_end;
  TimePos &line_begin = punkty[begin];
  if (wstawiaj_kick_przy_line_begin && begin > 2 && has_nearby_player(line_begin)) {
    line_begin.kick = TRUE;
    wstawiaj_kick_przy_line_begin = FALSE;
  }
}

void MP_SkanerPilki::EndRun(int begin) {
  jest_linia = FALSE;
  // The broken run reaches from its beginning to point 1. Its length is taken from the
  // indices: the stored length is stale when the run was only the two points that start
  // every run, and would let such a pair count as a kicked line.
  if (begin - 1 < kShortestKickedLine) return;
  TimePos &now = punkty[0];
  TimePos &previous = punkty[1];
  byl_koniec_linii = TRUE;
  wstawiaj_kick_przy_line_begin = TRUE;
  czas_konca_linii = previous.time;
  pos_konca_linii = previous.pos;
  if (has_nearby_player(previous)) {
    previous.kick = TRUE;
  } else if (has_nearby_player(now)) {
    now.kick = TRUE;
  }
}

KickType MP_SkanerPilki::LastKick(int time_steps_back) const {
  const TimePos *const kick = newest_kick(punkty, il_punktow, time_steps_back);
  if (!kick) return Kick_none;
  const bool teammate = kick->closest_teammate != kNoPlayer;
  const bool opponent = kick->closest_opponent != kNoPlayer;
  if (teammate && opponent) return Kick_both;
  if (teammate) return Kick_teammate;
  if (opponent) return Kick_opponent;
  return Kick_none;
}

Bool MP_SkanerPilki::LastKickNumber(int &number, int time_steps_back) const {
  number = 0;
  const TimePos *const kick = newest_kick(punkty, il_punktow, time_steps_back);
  if (!kick) return FALSE;
  const bool teammate = kick->closest_teammate != kNoPlayer;
  const bool opponent = kick->closest_opponent != kNoPlayer;
  if (teammate && opponent) return TRUE;
  if (teammate) {
    number = kick->closest_teammate;
    return TRUE;
  }
  if (opponent) {
    number = -kick->closest_opponent;
    return TRUE;
  }
  return FALSE;
}
