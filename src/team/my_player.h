#pragma once

#include "runtime/base_player.h"

// The team's player: one model, one behaviour.
class MyPlayer : public BasePlayer {
 public:
  void CreateModels() override;
  void CreateBehaviours() override;
  void ExecuteBehaviours() override;
};

// The process plays one player.
void CreatePlayers();
