#pragma once

#include "action/base_behaviour.h"

// The team's play.
class MyBehaviour : public BaseBehaviour {
 public:
  explicit MyBehaviour(BasePlayer *BP) : BaseBehaviour(BP) {}
  void Behave() override;
};
