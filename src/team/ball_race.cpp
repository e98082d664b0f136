#include "team/ball_race.h"

#include <algorithm>
#include <cmath>

#include "config/server_params.h"

namespace ball_race {

namespace {
constexpr int kReaction = 1;
constexpr int kLongestRace = 60;  // a ball rolls no farther worth counting
// The launch-speed search gives up after as many cycles as the prediction looks ahead: a
// ball that never arrives (no arrival speed, a decay of 1 or more) would loop for ever.
constexpr int kArrivalHorizon = 100;
}  // namespace

int CyclesToReach(Vector from, Vector to, float reach, float speed) {
  const float run = std::max(from.dist(to) - reach, 0.0f);
  if (run <= 0) return 0;
  return kReaction + static_cast<int>(std::ceil(run / std::max(speed, 0.1f)));
}

Vector BallAfter(Vector start, Vector v, int t) {
  const float decay = SP_ball_decay;
  const float covered = decay >= 1 ? static_cast<float>(t)
                                   : (1 - std::pow(decay, static_cast<float>(t))) / (1 - decay);
  return start + v * covered;
}

float LaunchSpeed(float distance, float arrival) {
  float speed = arrival;
  for (int t = 0; t < kArrivalHorizon && distance > 0 && speed <= SP_ball_speed_max; ++t) {
    speed /= SP_ball_decay;
    distance -= speed;
  }
  return speed;
}

int CyclesToCover(float distance, float speed) {
  float covered = 0;
  for (int t = 1; t <= kLongestRace; ++t) {
    covered += speed;
    if (covered >= distance) return t;
    speed *= SP_ball_decay;
  }
  return -1;
}

int Lead(Vector start, Vector v, int cycles, const Rivals &rivals) {
  int lead = kUncontested;
  for (int t = 1; t <= cycles; ++t) {
    const Vector ball = BallAfter(start, v, t);
    std::for_each(rivals.rival, rivals.rival + rivals.count, [&](const Rival &r) {
      lead = std::min(lead, CyclesToReach(r.pos, ball, r.reach, r.speed) - t);
    });
  }
  return lead;
}

}  // namespace ball_race
