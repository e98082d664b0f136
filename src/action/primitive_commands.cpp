// The primitive commands: each checks its arguments, writes its numbers and protocol text
// into the pending record's slot and stamps it with the current step. Nothing is sent here.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "action/base_behaviour.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/field_geometry.h"
#include "runtime/base_player.h"
#include "world/base_model.h"
#include "world/dash_effect.h"

namespace {

// Turns below this moment are not worth a command.
constexpr float kMinTurnMoment = 0.1f;
// Dashes below this power are not worth a command.
constexpr float kMinDashPower = 1.0f;
// The own half in the side's frame, where a move may go.
constexpr float kMoveMinX = -kFieldHalfLength;
constexpr float kMoveMaxX = 0.0f;
constexpr float kMoveMaxAbsY = kFieldHalfWidth;

const char *width_word(Vwidth width) {
  switch (width) {
    case VW_Narrow: return "narrow";
    case VW_Normal: return "normal";
    case VW_Wide: return "wide";
  }
  return "normal";
}

const char *quality_word(Vqual qual) { return qual == VQ_Low ? "low" : "high"; }

// The players of the opponents' set pieces keep their distance from the ball.
bool keeps_ball_distance(Pmode mode) {
  return mode == PM_Their_Kick_Off || mode == PM_Their_Kick_In || mode == PM_Their_Corner_Kick ||
         mode == PM_Their_Free_Kick || mode == PM_Their_Offside_Kick;
}

// A number that is not finite must never reach the server: a model damaged past its guards
// could hand one down. The command is refused, reported, and the record left as it was.
template <typename... Numbers>
bool refused(const char *command, Numbers... numbers) {
  if ((std::isfinite(numbers) && ...)) return false;
  my_error("A %s with a number that is not finite: not sent", command);
  return true;
}

void write_neck_text(Command &cmd) {
  std::snprintf(cmd.turn_neck_command, sizeof cmd.turn_neck_command, "(turn_neck %.2f)",
                cmd.turn_neck_angle);
}

// Warns where the dash would start wearing recovery or effort down, and cuts it to the
// stamina there is.
void check_stamina_for_dash(const BaseBehaviour &me, const HetroPlayer &type, float &power) {
  const float new_stamina = me.MyStamina() - DashStaminaCost(power);
  if (new_stamina <= SP_recover_dec_thr * SP_stamina_max && me.MyRecovery() > SP_recover_min) {
    my_error("WARNING: recovery about to go to %.3f", me.MyRecovery() - SP_recover_dec);
  }
  if (new_stamina <= SP_effort_dec_thr * SP_stamina_max &&
      me.MyEffort() > static_cast<float>(type.effort_min)) {
    my_error("WARNING: effort about to go to %.2f", me.MyEffort() - SP_effort_dec);
  }
  if (new_stamina < 0) {
    my_error("WARNING: not enough stamina for dash");
    const float available = me.MyStamina() + static_cast<float>(type.extra_stamina);
    power = std::copysign(available, power);
  }
}

// No more power than the server turns into acceleration, nor than reaches the top speed.
void cap_dash_to_acceleration_and_speed(const BaseBehaviour &me, const HetroPlayer &type,
                                        float &power) {
  const float rate = DashAccelerationRate(power, type, me.MyEffort());
  // No effort, as a damaged body sense can claim: the dash pushes nothing, so there is
  // nothing to cap, and dividing by the rate would make the power infinite.
  if (rate <= 0) return;
  float effective = rate * power;
  if (effective > SP_player_accel_max) {
    power = SP_player_accel_max / rate;
    effective = SP_player_accel_max;
  } else if (effective < -SP_player_accel_max) {
    power = -SP_player_accel_max / rate;
    effective = -SP_player_accel_max;
  }

  const Vector new_vel = me.MyVel() + Polar2Vector(effective, me.MyBodyAng());
  const auto speed_max = static_cast<float>(type.player_speed_max);
  if (new_vel.mod() > speed_max) {
    const float reachable = (speed_max - me.MySpeed()) / rate;
    power = power > 0 ? reachable : -reachable;
  }
}

}  // namespace

CMDType BaseBehaviour::Do_Turn(AngleDeg ang) {
  Command &cmd = *BehaveAction;
  const float inertia =
      MyVelConf() ? 1 + MySpeed() * static_cast<float>(MyType().inertia_moment) : 1;
  const float moment =
      std::clamp(GetNormalizeAngleDegHalfOpen(ang) * inertia, SP_min_moment, SP_max_moment);
  if (refused("turn", moment)) return CMD_none;
  if (std::fabs(moment) < kMinTurnMoment) {
    cmd.action_type = CMD_none;
    return CMD_none;
  }

  cmd.action_type = CMD_turn;
  cmd.action_power = 0;
  cmd.action_angle = moment;
  cmd.action_time = CurrentTime();

  // The neck turns with the body: a neck turn of this step keeps its aim, within the
  // neck's range. The body turns by the moment's effect, not by the moment.
  if (cmd.turn_neck_valid(CurrentTime())) {
    const AngleDeg neck = MyNeckRelAng();
    cmd.turn_neck_angle -= moment / inertia;
    if (neck + cmd.turn_neck_angle < SP_min_neck_angle) {
      cmd.turn_neck_angle = SP_min_neck_angle - neck;
    } else if (neck + cmd.turn_neck_angle > SP_max_neck_angle) {
      cmd.turn_neck_angle = SP_max_neck_angle - neck;
    }
    write_neck_text(cmd);
  }

  std::snprintf(cmd.action_command, sizeof cmd.action_command, "(turn %.2f)", moment);
  return CMD_turn;
}

CMDType BaseBehaviour::Do_Dash(float power) {
  if (PlayMode() == PM_Before_Kick_Off) return CMD_none;
  if (power > SP_max_power) my_error("Can't dash that fast: %.1f", power);
  if (power < SP_min_power) my_error("Can't dash that 'slow': %.1f", power);

  VerifyDash(&power);
  if (refused("dash", power)) return CMD_none;

  Command &cmd = *BehaveAction;
  if (std::fabs(power) < kMinDashPower) {
    cmd.action_type = CMD_none;
    return CMD_none;
  }
  cmd.action_type = CMD_dash;
  cmd.action_power = power;
  cmd.action_angle = 0;
  cmd.action_time = CurrentTime();
  // The server takes a negative power for 0: backwards is the magnitude turned round.
  if (power < 0) {
    std::snprintf(cmd.action_command, sizeof cmd.action_command, "(dash %.2f %.0f)", -power,
                  DashDirection(power));
  } else {
    std::snprintf(cmd.action_command, sizeof cmd.action_command, "(dash %.2f)", power);
  }
  return CMD_dash;
}

void BaseBehaviour::VerifyDash(float *dash_power) {
  float &power = *dash_power;
  if (MyConf() && BallPositionValid()) {
    const Vector new_pos = MyPos() + model().NewVelFromDash(MyVel(), power);
    const Pmode mode = PlayMode();
    if (keeps_ball_distance(mode)) {
      if (new_pos.dist(BallAbsolutePosition()) < CP_free_kick_buffer) power = 0;
    } else if (mode == PM_Their_Goal_Kick) {
      if (player().TheirPenaltyArea.IsWithin(new_pos)) power = 0;
    }
  }
  const HetroPlayer &type = MyType();
  check_stamina_for_dash(*this, type, power);
  cap_dash_to_acceleration_and_speed(*this, type, power);
}

CMDType BaseBehaviour::Do_Kick(float power, AngleDeg dir) {
  if (!BallKickable(0)) my_error("Can't kick a ball that's too far away");
  if (power > SP_max_power) my_error("Can't kick that hard");
  if (power < 0) my_error("Can't kick < 0");
  if (PlayMode() == PM_Before_Kick_Off) return CMD_none;
  const AngleDeg angle = GetNormalizeAngleDegHalfOpen(dir);
  if (refused("kick", power, angle)) return CMD_none;

  Command &cmd = *BehaveAction;
  cmd.action_type = CMD_kick;
  cmd.action_power = power;
  cmd.action_angle = angle;
  cmd.action_time = CurrentTime();
  std::snprintf(cmd.action_command, sizeof cmd.action_command, "(kick %.2f %.2f)", power,
                cmd.action_angle);
  return CMD_kick;
}

CMDType BaseBehaviour::Do_Catch(AngleDeg dir) {
  if (!BallCatchable()) my_error("Can't catch a ball that's too far away");
  if (!CP_goalie) my_error("Only goalies can catch");
  if (PlayMode() == PM_Before_Kick_Off) return CMD_none;
  const AngleDeg angle = GetNormalizeAngleDegHalfOpen(dir);
  if (refused("catch", angle)) return CMD_none;

  Command &cmd = *BehaveAction;
  cmd.action_type = CMD_catch;
  cmd.action_power = 0;
  cmd.action_angle = angle;
  cmd.action_time = CurrentTime();
  std::snprintf(cmd.action_command, sizeof cmd.action_command, "(catch %.2f)", cmd.action_angle);
  return CMD_catch;
}

CMDType BaseBehaviour::Do_Tackle(float power) {
  if (PlayMode() == PM_Before_Kick_Off) return CMD_none;
  power = std::clamp(power, -SP_max_power, SP_max_power);
  if (refused("tackle", power)) return CMD_none;

  Command &cmd = *BehaveAction;
  cmd.action_type = CMD_tackle;
  cmd.action_power = power;
  cmd.action_angle = 0;
  cmd.action_time = CurrentTime();
  std::snprintf(cmd.action_command, sizeof cmd.action_command, "(tackle %.2f)", power);
  return CMD_tackle;
}

CMDType BaseBehaviour::Do_Move(float x, float y) {
  const Pmode mode = PlayMode();
  const bool goalie_after_catch = CP_goalie && mode == PM_My_Goalie_Free_Kick;
  if (mode != PM_Before_Kick_Off && !goalie_after_catch) {
    my_error("Can only move in before kickoff mode (or after goalie catch)");
  }
  if (std::fabs(y) > kMoveMaxAbsY || x > kMoveMaxX || x < kMoveMinX) {
    my_error("Must move to a place on the pitch");
  }
  if (mode == PM_My_Goalie_Free_Kick && !player().OwnPenaltyArea.IsWithin(Vector(x, y))) {
    my_error("Must move to a place within penalty area");
  }
  if (refused("move", x, y)) return CMD_none;

  // The server has the last word on a move, so it is sent even after a report.
  Command &cmd = *BehaveAction;
  cmd.action_type = CMD_move;
  cmd.action_x = x;
  cmd.action_y = y;
  cmd.action_time = CurrentTime();
  std::snprintf(cmd.action_command, sizeof cmd.action_command, "(move %.2f %.2f)", x, y);
  return CMD_move;
}

CMDType BaseBehaviour::Do_Disconnect() {
  Command &cmd = *BehaveAction;
  cmd.action_type = CMD_bye;
  cmd.action_time = CurrentTime();
  std::snprintf(cmd.action_command, sizeof cmd.action_command, "(bye)");
  return CMD_bye;
}

CMDType BaseBehaviour::Do_TurnNeck(AngleDeg ang) {
  float angle = GetNormalizeAngleDegHalfOpen(ang);
  if (angle == 0) return CMD_none;
  angle = std::clamp(angle, SP_min_neck_moment, SP_max_neck_moment);

  const AngleDeg neck = MyNeckRelAng();
  if (neck + angle > SP_max_neck_angle) {
    angle = SP_max_neck_angle - neck;
    my_error("Can't turn neck that much");
  }
  if (neck + angle < SP_min_neck_angle) {
    angle = SP_min_neck_angle - neck;
    my_error("Can't turn neck that little");
  }
  if (refused("turn_neck", angle)) return CMD_none;

  Command &cmd = *BehaveAction;
  cmd.turn_neck_type = CMD_turn_neck;
  cmd.turn_neck_angle = angle;
  cmd.turn_neck_time = CurrentTime();
  write_neck_text(cmd);
  return CMD_turn_neck;
}

CMDType BaseBehaviour::Do_ChangeView(Vqual qual, Vwidth width) {
  if (qual == MyViewQuality() && width == MyViewWidth()) return CMD_none;

  Command &cmd = *BehaveAction;
  cmd.change_view_type = CMD_change_view;
  cmd.change_view_qual = qual;
  cmd.change_view_width = width;
  cmd.change_view_time = CurrentTime();
  std::snprintf(cmd.change_view_command, sizeof cmd.change_view_command, "(change_view %s %s)",
                width_word(width), quality_word(qual));
  return CMD_change_view;
}

CMDType BaseBehaviour::Do_Say(const char *message) {
  Command &cmd = *BehaveAction;
  if (!message) {
    my_error("Nothing to say");
    return CMD_none;
  }
  // A cut message would be damaged for its reader: one that does not fit is not said.
  const std::size_t length = strnlen(message, sizeof cmd.say_command);
  if (length == sizeof cmd.say_command) {
    my_error("Say message too long (over %d characters)",
             static_cast<int>(sizeof cmd.say_command) - 1);
    return CMD_none;
  }
  cmd.say_type = CMD_say;
  cmd.say_time = CurrentTime();
  std::snprintf(cmd.say_command, sizeof cmd.say_command, "%s", message);
  return CMD_say;
}
