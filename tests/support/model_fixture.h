#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/base_player.h"
#include "support/parameter_fixture.h"
#include "support/test_player.h"
#include "world/base_model.h"

constexpr float kTol = 1e-4f;

// Both components within tol; what names the case in a failure.
inline void expect_near(Vector actual, Vector expected, float tol = kTol,
                        const std::string &what = "") {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
}
inline void expect_near(Vector actual, Vector expected, const std::string &what) {
  expect_near(actual, expected, kTol, what);
}

// A player on the given side with one model, its field set up, its clock at a running
// cycle; parameters are restored after each test.
class ModelTest : public ParameterTest {
 protected:
  void SetUp() override {
    ParameterTest::SetUp();
    player_ = std::make_unique<TestPlayer>();
    player_->Join("(init l 2 play_on)");
    AtCycle(10);
  }
  void TearDown() override {
    player_.reset();
    ParameterTest::TearDown();
  }

  TestPlayer &player() { return *player_; }
  BaseModel &model() { return *player_->ModelPtr[0]; }

  // Starts cycle t on a running clock, as a body sense would, without updating the model.
  void AtCycle(int t) {
    player_->LastTime = player_->CurrentTime;
    player_->CurrentTime = Time(t, 0);
  }

  // The agent knows exactly where it stands and how it faces, as of now.
  void Localise(Vector pos, AngleDeg body, AngleDeg neck_rel = 0) {
    model().SetMyPos(pos, player_->CurrentTime);
    model().SetMyVel(Vector(), player_->CurrentTime);
    model().SetMyBodyAng(body);
    model().SetMyNeckRelAng(neck_rel);
    model().Players[0].update_self(model());
  }

  // The body sensor's report for the current step.
  void Sense(float speed = 0, AngleDeg neck_rel = 0, float stamina = 8000, float effort = 1) {
    player_->SetMySensedInfo(stamina, effort, speed, neck_rel, player_->kicks, player_->dashes,
                             player_->turns, player_->says, player_->turn_necks,
                             player_->CurrentTime);
  }

  // A player object taken for (side, num) and placed where the model believes it stands.
  PlayerObject &Take(char side, Unum num, Vector pos, float conf = 1) {
    PlayerObject *const p = model().GetNewPlayer(side, num);
    EXPECT_NE(p, nullptr) << side << num;
    p->gpos = pos;
    p->gconf = conf;
    p->gtime = player_->CurrentTime;
    return *p;
  }

  // The ball where the model believes it lies, moving by vel when vel_conf is above 0.
  void PlaceBall(Vector pos, float conf = 1, Vector vel = Vector(), float vel_conf = 0) {
    BallObject &ball = *model().Ball;
    ball.gpos = pos;
    ball.gconf = conf;
    ball.gtime = player_->CurrentTime;
    ball.gvel = vel;
    ball.gvconf = vel_conf;
    ball.gvtime = player_->CurrentTime;
  }

  // The current step's sight has been parsed.
  void MarkSight() {
    player_->LastSightInterval = player_->CurrentTime - player_->LastSightTime;
    player_->LastSightTime = player_->CurrentTime;
    player_->NewSight = TRUE;
  }

  std::unique_ptr<TestPlayer> player_;
};
