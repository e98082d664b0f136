#pragma once

#include "foundation/game_time.h"
#include "foundation/types.h"
#include "runtime/game_modes.h"

// Command kinds as bits, so a set of them fits one int.
enum CMDType {
  CMD_none = 0,
  CMD_dash = 1,
  CMD_turn = 2,
  CMD_kick = 4,
  CMD_catch = 8,
  CMD_move = 16,
  CMD_bye = 32,
  CMD_change_view = 64,
  CMD_turn_neck = 128,
  CMD_say = 256,
  CMD_sense_body = 512,
  CMD_tackle = 1024,
};

constexpr int kCommandTextSize = 4096;

// The commands of one cycle: one body action, one neck turn, one view change and one
// say, each with the numbers it was made from and its finished protocol text.
struct Command {
  CMDType action_type = CMD_none;
  CMDType turn_neck_type = CMD_none;
  CMDType change_view_type = CMD_none;
  CMDType say_type = CMD_none;

  float action_power = 0;
  float action_angle = 0;
  float action_x = 0;
  float action_y = 0;
  float turn_neck_angle = 0;
  Vqual change_view_qual = VQ_High;
  Vwidth change_view_width = VW_Normal;

  char action_command[kCommandTextSize] = {};
  char turn_neck_command[kCommandTextSize] = {};
  char change_view_command[kCommandTextSize] = {};
  char say_command[kCommandTextSize] = {};

  Time action_time;
  Time change_view_time;
  Time turn_neck_time;
  Time say_time;

  Bool action_valid() const { return Bool(action_type != CMD_none); }
  Bool turn_neck_valid() const { return Bool(turn_neck_type != CMD_none); }
  Bool change_view_valid() const { return Bool(change_view_type != CMD_none); }
  Bool say_valid() const { return Bool(say_type != CMD_none); }

  // Valid and set at exactly that time.
  Bool action_valid(const Time &time) const { return Bool(action_valid() && action_time == time); }
  Bool turn_neck_valid(const Time &time) const {
    return Bool(turn_neck_valid() && turn_neck_time == time);
  }
  Bool change_view_valid(const Time &time) const {
    return Bool(change_view_valid() && change_view_time == time);
  }
  Bool say_valid(const Time &time) const { return Bool(say_valid() && say_time == time); }

  // After sending: the record keeps its numbers and texts but holds no command.
  void clear_types() { action_type = turn_neck_type = change_view_type = say_type = CMD_none; }
};
