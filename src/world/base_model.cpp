#include "world/base_model.h"

#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"

BaseModel::~BaseModel() {
  if (!PlayerPtr) return;
  --PlayerPtr->NoModels;
  PlayerPtr->ModelPtr[PlayerPtr->NoModels] = nullptr;
  PlayerPtr = nullptr;
}

void BaseModel::InitializeModel(BasePlayer *player) {
  if (player->NoModels >= kMaxModels) fatal_error("Zbyt duzo modeli otoczenia zawodnika !.\n");
  PlayerPtr = player;
  ModelNo = player->NoModels;
  player->ModelPtr[player->NoModels++] = this;

  my_pos_time = my_vel_time = Time();
  conf = vel_conf = 0;
  body_ang = neck_rel_ang = 0;
  stamina = SP_stamina_max;
  effort = 0;
  recovery = 1.0f;
}
