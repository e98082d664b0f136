#pragma once

#include "foundation/game_time.h"

class BasePlayer;

// One world model of one player: the agent's own state, the ball and the other players.
// The player drives it: after each sight and after each body sense.
class BaseModel {
 public:
  BasePlayer *PlayerPtr = nullptr;
  int ModelNo = 0;

  Time my_pos_time;
  Time my_vel_time;
  float conf = 0;
  float vel_conf = 0;
  float body_ang = 0;
  float neck_rel_ang = 0;
  float stamina = 0;
  float effort = 0;
  float recovery = 1.0f;

  BaseModel() = default;
  // Leaves the player's table.
  virtual ~BaseModel();
  BaseModel(const BaseModel &) = delete;
  BaseModel &operator=(const BaseModel &) = delete;

  // Registers the model with the player (at most ten) and resets the self state.
  virtual void InitializeModel(BasePlayer *player);

  void update_after_see() {}
  void update_after_sense() {}
  void ClearSeenInfo() {}
};
