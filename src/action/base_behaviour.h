#pragma once

#include "action/command.h"

class BasePlayer;
class BaseModel;

// Base of every team behaviour: it reads the game through its player and the active
// world model and writes the cycle's commands into its pending record, which the player
// sends after the decision.
class BaseBehaviour {
 public:
  BasePlayer *PlayerPtr = nullptr;
  BaseModel *ActiveModel = nullptr;
  int ActiveModelNo = 0;
  Command *BehaveAction = nullptr;
  int NoDraw = 0;
  long DrawSide = 0;  // offsets the viewer's record types of a right-side player

  // Registers itself with the player, at most ten behaviours.
  explicit BaseBehaviour(BasePlayer *BP);
  virtual ~BaseBehaviour();
  BaseBehaviour(const BaseBehaviour &) = delete;
  BaseBehaviour &operator=(const BaseBehaviour &) = delete;

  // One decision.
  virtual void Behave() = 0;

  void SetActiveModel(int n);
  void SetActiveModel(BaseModel *model) { ActiveModel = model; }
  BaseModel *GetActiveModel() const { return ActiveModel; }
  int GetActiveModelNo() const { return ActiveModelNo; }

  char MySide() const;
  Time CurrentTime() const;
};
