#pragma once

#include <functional>

#include "action/base_behaviour.h"
#include "config/hetro_player.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

// A behaviour that counts its decisions and lets a test fill the pending record.
class ScriptedBehaviour : public BaseBehaviour {
 public:
  using BaseBehaviour::BaseBehaviour;
  void Behave() override {
    ++decisions;
    if (fill) fill(*BehaveAction, *PlayerPtr);
  }
  int decisions = 0;
  std::function<void(Command &, const BasePlayer &)> fill;
};

// A player in its initial state with one model and one scripted behaviour, not
// connected unless a test connects it.
class TestPlayer : public BasePlayer {
 public:
  TestPlayer() {
    if (!HP) CreateHetroPlayers(1);
    (new BaseModel)->InitializeModel(this);
    CreateBehaviours();
  }
  ~TestPlayer() override { CloseSocketConnection(); }
  void CreateBehaviours() override { behaviour = new ScriptedBehaviour(this); }

  void SetUpField() { InitializeField(); }

  // A body sense at cycle t followed by n ticks of the clock.
  void SenseAndTick(int t, int ticks) {
    update_time(t);
    for (int i = 0; i < ticks; ++i) TimerCallback();
  }

  ScriptedBehaviour *behaviour = nullptr;
};
