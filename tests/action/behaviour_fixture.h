#pragma once

#include "action/base_behaviour.h"
#include "support/model_fixture.h"

// A model test whose player's behaviour acts on the model: the behaviour's queries and
// commands see what the test put into the model and the player.
class BehaviourTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    player().behaviour->SetActiveModel(0);
  }

  BaseBehaviour &behaviour() { return *player().behaviour; }
  Command &pending() { return *player().behaviour->BehaveAction; }
};
