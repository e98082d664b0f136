#pragma once

#include <algorithm>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"

// Round numbers for the player's motion, stamina and kicks, so that what a test expects can
// be worked out by hand: a dash of 100 accelerates by 0.6, speed at most 1.2, a decay of
// 0.4, inertia 5 (no effect at rest), turns up to 180 and the neck within 90; a reserve of
// 4000 * 0.3 + 10 = 1210 stamina; a player of 0.3 and a ball of 0.085 that decays by 0.94
// and flies at most 3; a kick power rate of 0.027 and a kickable margin of 0.7; a view
// cone 90 degrees wide. All but the ball's top speed are the server's defaults, set here
// so that no test leans on them.
inline void UseRoundNumbers() {
  SP_stamina_max = 4000;
  SP_stamina_inc_max = 45;
  SP_effort_min = 0.6f;
  SP_effort_dec_thr = 0.3f;
  SP_effort_dec = 0.005f;
  SP_effort_inc_thr = 0.6f;
  SP_effort_inc = 0.01f;
  SP_recover_dec_thr = 0.3f;
  SP_recover_min = 0.5f;
  SP_recover_dec = 0.002f;
  SP_player_speed_max = 1.2f;
  SP_player_decay = 0.4f;
  SP_player_accel_max = 1;
  SP_inertia_moment = 5;
  SP_dash_power_rate = 0.006f;
  SP_max_power = 100;
  SP_min_power = -100;
  SP_max_moment = 180;
  SP_min_moment = -180;
  SP_max_neck_angle = 90;
  SP_min_neck_angle = -90;
  SP_max_neck_moment = 180;
  SP_min_neck_moment = -180;
  SP_visible_angle = 90;
  SP_ball_decay = 0.94f;
  SP_ball_speed_max = 3;
  SP_ball_accel_max = 2.7f;
  SP_kick_power_rate = 0.027f;
  SP_ball_size = 0.085f;
  SP_player_size = 0.3f;
  SP_kickable_margin = 0.7f;
  CP_tired_buffer = 10;
  CP_at_point_buffer = 1;
  CP_max_go_to_point_angle_err = 5;
  CP_ball_moving_threshold = 0.2f;
}

// A table of count player types, each with the round numbers above as its own.
inline void MakeRoundPlayerTypes(int count) {
  CreateHetroPlayers(count);
  std::for_each(HP, HP + HP_count, [](HetroPlayer &type) {
    type.player_speed_max = 1.2;
    type.player_decay = 0.4;
    type.inertia_moment = 5;
    type.dash_power_rate = 0.006;
    type.stamina_inc_max = 45;
    type.effort_min = 0.6;
    type.effort_max = 1;
  });
}
