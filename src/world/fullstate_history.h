#pragma once

#include "foundation/game_time.h"
#include "foundation/types.h"
#include "foundation/vector.h"

// The server's complete world state, as it sends it to players when asked to (fullstate
// messages), kept for the last 30 cycles.

struct fullstate_ball {
  Vector pos;
  Vector vel;
};

struct fullstate_player {
  bool valid = false;
  Vector pos;
  Vector vel;
  double body_ang = 0;
  double neck_ang = 0;
  double stamina = 0;
  double effort = 0;
  double recovery = 0;
};

class MP_FullstateWorld {
 public:
  bool valid = false;
  Time time;
  int left_score = 0;
  int right_score = 0;
  fullstate_ball ball;
  fullstate_player left_team[kTeamSize];  // index = uniform number - 1
  fullstate_player right_team[kTeamSize];

  // Decodes one fullstate message's text after its head, as a player of my_side receives
  // it; true when it could be read.
  bool Parse_Fullstate(Time time, const char *StateInfo, char my_side);
};

class MP_FullstateTimespace {
 public:
  static constexpr int kFrames = 30;

  int frame_counter = 0;
  MP_FullstateWorld frames[kFrames];  // [0] the newest

  // Decodes a message and keeps it as the newest snapshot, unless it is not newer than the
  // newest one kept.
  void Parse_new_Fullstate(Time time, const char *StateInfo, char my_side);
  // The snapshot of exactly that time, or null.
  MP_FullstateWorld *GetWorld(Time time);
};

extern MP_FullstateTimespace FULLSTATE;
