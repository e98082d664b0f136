#include "action/ball_kick_tracker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "action/base_behaviour.h"
#include "config/server_params.h"

MP_SkanerPilki skaner[11];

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
  now.pos = new_pos;
  if (il_punktow == 1) return;

  TimePos &previous = punkty[1];
  if (previous.type != T_line_end) {
    previous.type = T_line_begin;
    now.type = T_line_end;
    return;
  }

  const TimePos *const begin = std::find_if(
      punkty + 1, punkty + il_punktow, [](const TimePos &p) { return p.type == T_line_begin; });
  if (begin == punkty + il_punktow) return;
  const int i = static_cast<int>(begin - punkty);

  for (int j = 1; j <= il_punktow - 2; ++j) {
    b->DrawLine(punkty[j].pos, punkty[j + 1].pos, kTrackColor);
    if (punkty[j].kick) b->DrawEllipse(punkty[j].pos, kKickMarkRadius, kKickColor);
    if (j % kFlushEvery == 0) b->DrawFlush();
  }
  b->DrawFlush();

  const Vector turn = previous.pos;
  const Unum mate = b->ClosestTeammateTo(turn, TRUE);
  if (mate != 0)
    keep_if_near(mate, b->TeammateDistanceTo(mate, turn), &now.closest_teammate,
                 &now.dist_teammate);
  const Unum opponent = b->ClosestOpponentTo(turn);
  if (opponent != 0)
    keep_if_near(opponent, b->OpponentDistanceTo(opponent, turn), &now.closest_opponent,
                 &now.dist_opponent);

  // The run from its beginning to the new point: its mean, its extent (newest towards
  // oldest) and how well the last displacement follows the decaying earlier ones.
  Vector srodek = punkty[i].pos;
  Vector kierunek;
  Vector wazona_suma_przyrostow;
  Vector prognozowany_przyrost;
  int ilosc_usrednianych = 0;
  float mod_zaklocenie_prognozy = 0;
  for (int j = i - 1; j >= 0; --j) {
    srodek += punkty[j].pos;
    const Vector ostatni_przyrost = punkty[j + 1].pos - punkty[j].pos;
    kierunek += ostatni_przyrost;
    if (ilosc_usrednianych > 0)
      mod_zaklocenie_prognozy = (prognozowany_przyrost - ostatni_przyrost).mod();
    // Cycle 0 is the clock standing before kick-off: its steps are no ball motion.
    const Time older = punkty[j + 1].time;
    if (older != 0 && punkty[j].time == older + 1) {
      wazona_suma_przyrostow = wazona_suma_przyrostow * SP_ball_decay + ostatni_przyrost;
      ++ilosc_usrednianych;
      prognozowany_przyrost =
          wazona_suma_przyrostow / static_cast<float>(ilosc_usrednianych) * SP_ball_decay;
    }
  }
  srodek /= static_cast<float>(i + 1);
  if (ilosc_usrednianych > 0) now.prediction_error = mod_zaklocenie_prognozy;

  const Vector p1 = srodek - kierunek / 2;
  const Vector p2 = srodek + kierunek / 2;
  const bool vertical = std::fabs(kierunek.x) < kVerticalExtent;
  const float A = vertical ? 1 : -kierunek.y / kierunek.x;
  const float B = vertical ? 0 : 1;
  const float C = -(A * p2.x + B * p2.y);
  const float norm = std::sqrt(A * A + B * B);
  float spread = 0;
  for (int j = 0; j <= i; ++j) spread += std::fabs(A * punkty[j].pos.x + B * punkty[j].pos.y + C);
  const float odchylenie = spread / norm / static_cast<float>(i + 1);
  now.line_error = odchylenie;

  if (mod_zaklocenie_prognozy + odchylenie < kLineTolerance && i <= kLongestGrowingLine) {
    previous.type = T_line_middle;
    now.type = T_line_end;
    jest_linia = TRUE;
    dlugosc_ostatniej_linii = i;
    byl_koniec_linii = FALSE;
    pop_p1 = p1;
    pop_p2 = p2;
    TimePos &line_begin = punkty[i];
    if (wstawiaj_kick_przy_line_begin && i > 2 && has_nearby_player(line_begin)) {
      line_begin.kick = TRUE;
      wstawiaj_kick_przy_line_begin = FALSE;
    }
    return;
  }

  jest_linia = FALSE;
  // The broken run reaches from its beginning to point 1. Its length is taken from the
  // indices: the stored length is stale when the run was only the two points that start
  // every run, and would let such a pair count as a kicked line.
  if (i - 1 < kShortestKickedLine) return;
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
