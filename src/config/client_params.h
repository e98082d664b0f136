#pragma once

#include "config/option.h"

// Client parameters: settings of this agent alone.
extern int CP_interrupts_per_cycle;
extern int CP_interrupts_left_to_act;
extern int CP_external_timer;
// In real time, wake only for the ticks at which the player acts and for input when no
// tick can act before it, instead of at every tick of the interval timer; the decisions
// are the same.
extern int CP_event_clock;
extern int CP_no_players_in_program;
extern float CP_version;
extern char CP_host[50];
extern char MyTeamName[20];
extern int CP_goalie;
extern int CP_reconnect;
extern float CP_max_conf;
extern float CP_min_valid_conf;
extern float CP_conf_decay;
extern float CP_ball_conf_decay;
extern float CP_player_conf_decay;
extern float CP_free_kick_buffer;
extern float CP_ball_forget_angle_buf;
extern float CP_ball_forget_dist_buf;
extern float CP_player_forget_angle_buf;
extern float CP_player_forget_dist_buf;
extern int CP_use_new_position_based_vel;
extern float CP_ball_vel_invalidation_factor;
extern float CP_max_player_move_factor;
extern int CP_max_go_to_point_angle_err;
extern float CP_at_point_buffer;
extern float CP_tired_buffer;
extern float CP_ball_moving_threshold;
extern float CP_view_conf_decay;
// Where the player writes what it believes at each decision; empty: nowhere.
extern char CP_belief_log[256];

// The stronger play instead of the described one (-strong_play on), and its numbers; their
// defaults and the ranges tuning searches are in data/strong_play.conf, which says what each
// means.
extern int CP_strong_play;
extern float CP_strong_shoot_distance;
extern int CP_strong_shoot_margin;
extern int CP_strong_pass_margin;
extern int CP_strong_dribble_margin;
extern float CP_strong_room_weight;
extern float CP_strong_lead_weight;
extern float CP_strong_goal_pull;
extern float CP_strong_hold_cost;
extern float CP_strong_narrow_view;
extern float CP_strong_clear_x;
extern float CP_strong_positioning_power;
extern float CP_strong_budget_share;
extern float CP_strong_mark_distance;
extern float CP_strong_block_depth;
extern float CP_strong_forward_x;
extern float CP_strong_goalie_distance;
extern float CP_strong_goalie_farthest;
extern float CP_strong_goalie_margin;
extern float CP_strong_shot_speed;

class CP_Option : public BaseOption {
 public:
  void CreateOptionTable() override;
};

extern CP_Option CP_OPTION;
