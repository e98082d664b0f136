/*
 * Registers behaviours in their player's table and points them at a world model.
 */
#include "action/base_behaviour.h"

#include "foundation/diagnostics.h"
#include "runtime/base_player.h"

BaseBehaviour::BaseBehaviour(BasePlayer *BP) {
  if (BP->NoBehaviours >= kMaxBehaviours) fatal_error("Zbyt duzo zachowan! \n");
  BP->BehaviourPtr[BP->NoBehaviours++] = this;
  PlayerPtr = BP;
  BehaveAction = new Command;
  DrawSide = MySide() == 'r' ? kRightSideTypeOffset : 0;
}

BaseBehaviour::~BaseBehaviour() {
  delete BehaveAction;
  if (!PlayerPtr) return;
  // The last slot is cleared, whichever behaviour holds it, so behaviours must be destroyed in
  // reverse order of construction.
  --PlayerPtr->NoBehaviours;
  PlayerPtr->BehaviourPtr[PlayerPtr->NoBehaviours] = nullptr;
  PlayerPtr = nullptr;
}

void BaseBehaviour::SetActiveModel(int n) {
  ActiveModelNo = n;
  ActiveModel = PlayerPtr->ModelPtr[n];
}
