#pragma once

#include <unistd.h>

#include <climits>

#include "runtime/game_modes.h"
#include "support/model_fixture.h"
#include "team/my_behaviour.h"

// A model test whose player also has a team behaviour (the described play unless named),
// made in a directory that holds the shipped formations, as the launcher runs it. The
// behaviour acts on the player's model; its commands land in pending().
template <typename Behaviour>
class BehaviourTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(QUORVEX_BUILD_DATA), 0);
    team_ = new Behaviour(&player());  // the player owns and deletes it
    ASSERT_EQ(chdir(here), 0);
    team_->SetActiveModel(0);
  }

  Behaviour &me() { return *team_; }
  Command &pending() { return *team_->BehaveAction; }
  void InMode(Pmode mode) { player().PlayMode = mode; }

  Behaviour *team_ = nullptr;
};

using TeamTest = BehaviourTest<MyBehaviour>;
