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

  // As a real player after the handshake: the reply's side and number, the models' own
  // player objects made from them, and the field.
  Bool Join(const char *reply) {
    if (!ReadInitReply(reply)) return FALSE;
    for (int i = 0; i < NoModels; ++i) ModelPtr[i]->Players[0].InitializeSelf(*ModelPtr[i]);
    InitializeField();
    return TRUE;
  }

  // A body sense at cycle t followed by n ticks of the clock.
  void SenseAndTick(int t, int ticks) {
    update_time(t);
    for (int i = 0; i < ticks; ++i) TimerCallback();
  }

  ScriptedBehaviour *behaviour = nullptr;
};
