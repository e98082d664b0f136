/*
 * Builds the player's model and the one behaviour the configuration selects, and runs the
 * registered behaviours in index order, each starting on model 0.
 */
#include "team/my_player.h"

#include "config/client_params.h"
#include "team/my_behaviour.h"
#include "team/my_model.h"
#include "team/strong_behaviour.h"

void MyPlayer::CreateModels() { (new MyModel)->InitializeModel(this); }

void MyPlayer::CreateBehaviours() {
  if (CP_strong_play) {
    new StrongBehaviour(this);
  } else {
    new MyBehaviour(this);
  }
}

void MyPlayer::ExecuteBehaviours() {
  for (int i = 0; i < NoBehaviours; ++i) {
    BehaviourPtr[i]->SetActiveModel(0);
    BehaviourPtr[i]->Behave();
  }
  ChosenBehaviourNo = 0;
  // Puts behaviour 0 back on model 0, whatever Behave selected; the guard keeps an empty list from
  // being indexed.
  if (NoBehaviours > 0) BehaviourPtr[0]->SetActiveModel(0);
}

void CreatePlayers() { (new MyPlayer)->InitializePlayer(); }
