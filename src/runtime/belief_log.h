#pragma once

#include <cstdio>

#include "foundation/game_time.h"

class BaseModel;

// What the player believes when it decides, one line per decision, so that a match's game
// log can show afterwards how far its beliefs were from the truth. Everything is in the
// agent's own frame (own goal at negative x).
//
//   # quorvex beliefs: team NAME side l unum 3
//   # cycle substep x y pos_conf body body_conf neck neck_conf ball_x ball_y ball_conf ball_seen
//   heard
//
// body and neck are global directions; both share the position's confidence, since the
// neck is only known through the body. ball_seen is the cycle the ball was last seen;
// heard counts the teammates' say messages decoded so far.
class BeliefLog {
 public:
  BeliefLog() = default;
  ~BeliefLog() { Close(); }
  BeliefLog(const BeliefLog &) = delete;
  BeliefLog &operator=(const BeliefLog &) = delete;

  // Starts the file anew with its header; −1 when it cannot be written.
  int Open(const char *path, const char *team, char side, int unum);
  bool IsOpen() const { return file_ != nullptr; }
  // Each line goes out at once: a player stopped by a signal leaves a whole file.
  void Write(Time time, const BaseModel &model, int heard);
  void Close();

 private:
  std::FILE *file_ = nullptr;
};
