#pragma once

#include "foundation/game_time.h"
#include "runtime/game_modes.h"

// Kinds of server message, told apart by the fourth character of the text.
enum SenseType { See_Msg = 0, Hear_Msg = 1, Sense_Msg = 2, Score_Msg = 3, Fullstate_Msg = 4 };

// Everything a body sense carries, in the order it comes.
struct SensedInfo {
  Time time;
  Vqual view_quality = VQ_High;
  Vwidth view_width = VW_Normal;
  float stamina = 0, effort = 0, speed = 0, vel_head = 0, head_angle = 0;
  int count_kick = 0, count_dash = 0, count_turn = 0, count_say = 0, count_turn_neck = 0;
  int count_catch = 0, count_move = 0, count_change_view = 0;
  int arm_movable = 0, arm_expires = 0;
  float arm_target = 0, arm_head = 0;
  int arm_count = 0;
  char focus_target = 'n';
  int focus_unum = 0, focus_count = 0;
  int tackle_expires = 0, tackle_count = 0;
};
