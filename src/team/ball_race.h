#pragma once

#include "foundation/vector.h"

// Who wins the race to a moving ball: the reach tests behind the stronger play's choice of
// shots and passes. A player runs straight at a steady speed after a cycle to react; the
// ball slows by its decay every cycle. Rough on purpose: it must be quick enough to test
// every pass and shot each decision, and errs on the safe side.
namespace ball_race {

// A player of the other team who may cut the ball off: where it stands, how near it must
// come to play the ball, and how fast it runs.
struct Rival {
  Vector pos;
  float reach = 1;
  float speed = 1;
};

// At most every player of the other team and the ones of unknown team.
constexpr int kMaxRivals = 22;

struct Rivals {
  Rival rival[kMaxRivals];
  int count = 0;
  void Add(const Rival &r) {
    if (count < kMaxRivals) rival[count++] = r;
  }
};

// The cycles a player at from needs to come within reach of to.
int CyclesToReach(Vector from, Vector to, float reach, float speed);

// Where a ball leaving start with velocity v is after t cycles.
Vector BallAfter(Vector start, Vector v, int t);

// The first speed that carries the ball distance metres so that it still runs at arrival;
// the search stops once that is more than any kick gives, the result then above the maximum.
float LaunchSpeed(float distance, float arrival);

// The cycles a ball leaving at speed needs to cover distance; -1 when it stops short.
int CyclesToCover(float distance, float speed);

// The least lead, in cycles, the ball keeps over every rival along its first cycles: for
// each cycle t, a rival's cycles to where the ball is minus t. Negative: that rival gets to
// the ball first. With no rival, a lead large enough for any test.
int Lead(Vector start, Vector v, int cycles, const Rivals &rivals);

constexpr int kUncontested = 100;

}  // namespace ball_race
