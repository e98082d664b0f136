/*
 * Defines the client parameters with their default values and lists the option name under which
 * each can be set. The variables are plain globals, so a value here holds until something assigns
 * another. CreateOptionTable hands the rows to the base class, which is how the names become known
 * to the option code. A new parameter needs a definition here, a matching extern declaration in
 * the header and a row in the table.
 */
#include "config/client_params.h"

#include <iterator>

int CP_interrupts_per_cycle = 10;
int CP_interrupts_left_to_act = 7;
// The option is called use_external_timer, unlike the variable.
int CP_external_timer = 0;
int CP_event_clock = 0;
int CP_no_players_in_program = 11;
float CP_version = 8.05f;
// Room for 49 characters and the terminating NUL; the header repeats the size, so both must change
// together.
char CP_host[50] = "localhost";
// Room for 19 characters and the NUL. The option for it is team_name.
char MyTeamName[20] = "Quorvex";
int CP_goalie = 0;
int CP_reconnect = 0;
float CP_max_conf = 1.0f;
float CP_min_valid_conf = 0.5f;
float CP_conf_decay = 0.98f;
float CP_ball_conf_decay = 0.9f;
float CP_player_conf_decay = 0.9f;
float CP_free_kick_buffer = 9.15f;
float CP_ball_forget_angle_buf = 3.0f;
float CP_ball_forget_dist_buf = 1.0f;
float CP_player_forget_angle_buf = 5.0f;
float CP_player_forget_dist_buf = 1.0f;
int CP_use_new_position_based_vel = 1;
float CP_ball_vel_invalidation_factor = 2.0f;
float CP_max_player_move_factor = 4.0f;
// An int with an Int row, unlike the float tolerances around it, so it cannot hold a fraction of a
// unit.
int CP_max_go_to_point_angle_err = 5;
float CP_at_point_buffer = 1.0f;
float CP_tired_buffer = 10.0f;
// Its option name keeps the CP_ prefix, which the other rows drop; a setting has to be spelled
// CP_ball_moving_threshold.
float CP_ball_moving_threshold = 0.2f;
float CP_view_conf_decay = 0.9f;
char CP_belief_log[256] = "";
// Off by default. The numbers that follow have their defaults in data/strong_play.conf as well, so
// a value changed here has to be changed there too.
int CP_strong_play = 0;
float CP_strong_shoot_distance = 24;
int CP_strong_shoot_margin = 1;
int CP_strong_pass_margin = 4;
int CP_strong_dribble_margin = 1;
float CP_strong_room_weight = 1.5f;
float CP_strong_lead_weight = 0.5f;
float CP_strong_goal_pull = 0.8f;
float CP_strong_hold_cost = 1;
float CP_strong_narrow_view = 12;
float CP_strong_clear_x = -10;
float CP_strong_positioning_power = 70;
float CP_strong_budget_share = 1.5f;
float CP_strong_mark_distance = 20;
float CP_strong_block_depth = 10;
float CP_strong_forward_x = -5;
float CP_strong_goalie_distance = 2;
float CP_strong_goalie_farthest = 6;
float CP_strong_goalie_margin = 0.5f;
float CP_strong_shot_speed = 2.7f;

namespace {

using namespace option_rows;

// The row builder has to suit the variable's type: Int, OnOff and Flag rows go with int variables,
// Real with float and Text with char arrays. The string is the outward name and may differ from
// the variable's, so renaming a variable need not disturb existing settings. New rows go before
// End(), which closes the table.
const option_t kRows[] = {
    Int("interrupts_per_cycle", CP_interrupts_per_cycle),
    Int("interrupts_left_to_act", CP_interrupts_left_to_act),
    OnOff("use_external_timer", CP_external_timer),
    OnOff("event_clock", CP_event_clock),
    Int("no_players_in_program", CP_no_players_in_program),
    Real("version", CP_version),
    Text("host", CP_host),
    Text("team_name", MyTeamName),
    OnOff("goalie", CP_goalie),
    Int("reconnect", CP_reconnect),
    Real("max_conf", CP_max_conf),
    Real("min_valid_conf", CP_min_valid_conf),
    Real("conf_decay", CP_conf_decay),
    Real("ball_conf_decay", CP_ball_conf_decay),
    Real("player_conf_decay", CP_player_conf_decay),
    Real("free_kick_buffer", CP_free_kick_buffer),
    Real("ball_forget_angle_buf", CP_ball_forget_angle_buf),
    Real("ball_forget_dist_buf", CP_ball_forget_dist_buf),
    Real("player_forget_angle_buf", CP_player_forget_angle_buf),
    Real("player_forget_dist_buf", CP_player_forget_dist_buf),
    Flag("use_new_position_based_vel", CP_use_new_position_based_vel),
    Real("ball_vel_invalidation_factor", CP_ball_vel_invalidation_factor),
    Real("max_player_move_factor", CP_max_player_move_factor),
    Int("max_go_to_point_angle_err", CP_max_go_to_point_angle_err),
    Real("at_point_buffer", CP_at_point_buffer),
    Real("tired_buffer", CP_tired_buffer),
    Real("CP_ball_moving_threshold", CP_ball_moving_threshold),
    Real("view_conf_decay", CP_view_conf_decay),
    Text("belief_log", CP_belief_log),
    OnOff("strong_play", CP_strong_play),
    Real("strong_shoot_distance", CP_strong_shoot_distance),
    Int("strong_shoot_margin", CP_strong_shoot_margin),
    Int("strong_pass_margin", CP_strong_pass_margin),
    Int("strong_dribble_margin", CP_strong_dribble_margin),
    Real("strong_room_weight", CP_strong_room_weight),
    Real("strong_lead_weight", CP_strong_lead_weight),
    Real("strong_goal_pull", CP_strong_goal_pull),
    Real("strong_hold_cost", CP_strong_hold_cost),
    Real("strong_narrow_view", CP_strong_narrow_view),
    Real("strong_clear_x", CP_strong_clear_x),
    Real("strong_positioning_power", CP_strong_positioning_power),
    Real("strong_budget_share", CP_strong_budget_share),
    Real("strong_mark_distance", CP_strong_mark_distance),
    Real("strong_block_depth", CP_strong_block_depth),
    Real("strong_forward_x", CP_strong_forward_x),
    Real("strong_goalie_distance", CP_strong_goalie_distance),
    Real("strong_goalie_farthest", CP_strong_goalie_farthest),
    Real("strong_goalie_margin", CP_strong_goalie_margin),
    Real("strong_shot_speed", CP_strong_shot_speed),
    End(),
};

}  // namespace

// std::size counts the End() row too, so the closing row is included in the count passed on, and
// adding a parameter needs no count to be adjusted.
void CP_Option::CreateOptionTable() { CopyRows(kRows, std::size(kRows), "CP_Option"); }
