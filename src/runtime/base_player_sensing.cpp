// The player's clock, play mode and the body sensor's history.
#include <algorithm>
#include <cmath>
#include <utility>

#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

// The server's clock moves one cycle a body sense; five seconds of it at once is more than
// lost datagrams or a stalled player explain.
constexpr int kLongestCycleLeap = 50;
// A real leap is followed by the next cycle or so; damage is not.
constexpr int kLeapConfirmation = 2;
// Years of play at ten cycles a second: a later cycle is damage however often it comes, and
// the clock's differences stay far from overflowing.
constexpr int kLatestCycle = 1 << 30;

}  // namespace

bool BasePlayer::PlausibleCycle(int t) {
  const bool clock_known = !!LastSenseTime;
  const bool impossible = t < 0 || t > kLatestCycle;
  const bool leap = impossible || (clock_known && t - CurrentTime.t > kLongestCycleLeap);
  if (!leap) {
    LeapCycle = -1;
    return true;
  }
  const bool confirmed = LeapCycle >= 0 && t >= LeapCycle && t - LeapCycle <= kLeapConfirmation;
  LeapCycle = impossible ? -1 : t;
  if (confirmed) return true;
  my_error("A body sense of cycle %d at cycle %d: taken for damage", t, CurrentTime.t);
  return false;
}

void BasePlayer::CatchUpWithRunningClock() {
  if (PlayMode != PM_Before_Kick_Off || !LastSenseTime || CurrentTime.t <= LastTime.t) return;
  // Play on is the likeliest mode by now, and the one in which the player acts.
  my_error("The clock runs at cycle %d before the kick-off: a referee's call was lost",
           CurrentTime.t);
  SetPlayMode(PM_Play_On);
}

Time BasePlayer::update_time(int t) {
  LastTime = CurrentTime;
  if (t > CurrentTime.t) {
    CurrentTime = Time(t, 0);
  } else if (t == CurrentTime.t) {
    ++CurrentTime.s;
  } else {
    my_error("Czas plynie do tylu ????");
  }
  return CurrentTime;
}

void BasePlayer::SetPlayMode(Pmode mode) {
  if (ClockStopped) {
    ClockStopped = FALSE;
    LastStartClockTime = LastActionOpTime;
    StoppedClockMSec = 0;
    sanitize_time(CurrentTime);
    sanitize_time(LastSightTime);
    sanitize_time(LastSoundTime);
    sanitize_time(sense_time);
  }
  // A goalie's free kick is not overwritten by another call of the same step.
  const bool goalie_free_kick =
      PlayMode == PM_My_Goalie_Free_Kick || PlayMode == PM_Their_Goalie_Free_Kick;
  if (!(goalie_free_kick && PlayModeTime == CurrentTime)) {
    PlayMode = mode;
    PlayModeTime = CurrentTime;
  }
  if (mode == PM_Before_Kick_Off || mode == PM_My_Offside_Kick || mode == PM_Their_Offside_Kick) {
    if (StoppedClockMSec != 0) my_error("StoppedClockMSec should have been reset already");
    ClockStopped = TRUE;
  }
  if (mode == PM_Half_Time || mode == PM_Extended_Time) reset_stamina();
}

void BasePlayer::sanitize_time(Time &time) const {
  if (!LastStartClockTime) return;
  if (time.t == LastStartClockTime.t && time.s > LastStartClockTime.s)
    time = Time(time.t + time.s - LastStartClockTime.s, 0);
}

Bool BasePlayer::ResyncCount(int sensed, int &own, const char *report) {
  if (sensed == own) return FALSE;
  if (!ClockStopped) my_error(report, prev_sense_time.t, sensed, own);
  own = sensed;
  return TRUE;
}

void BasePlayer::SetMySensedInfo(float st, float e, float sp, float ha, int k, int d, int tu,
                                 int sa, int tn, Time ti) {
  if (sense_time == ti) return;
  prev_sense_time = sense_time;
  sense_time = ti;
  prev_stamina = std::exchange(last_stamina, st);
  prev_effort = std::exchange(last_effort, e);
  prev_speed = std::exchange(last_speed, sp);
  prev_neck_rel_ang = std::exchange(last_neck_rel_ang, ha);

  // A count that differs from ours means the server did not execute the last command.
  prev_kicks = std::exchange(last_kicks, k);
  if (ResyncCount(k, kicks, "Server missed a kick at time %d (%d %d)")) {
    LastAction->action_type = CMD_none;
    const Time kick_time = LastAction->action_time;
    std::for_each(ModelPtr, ModelPtr + NoModels, [kick_time](BaseModel *model) {
      model->GetBall()->forget_past_kick(*model, kick_time);
    });
  }
  prev_dashes = std::exchange(last_dashes, d);
  if (ResyncCount(d, dashes, "Server missed a dash at time %d (%d %d)"))
    LastAction->action_type = CMD_none;
  prev_turns = std::exchange(last_turns, tu);
  if (ResyncCount(tu, turns, "Server missed a turn at time %d (%d %d)"))
    LastAction->action_type = CMD_none;
  prev_turn_necks = std::exchange(last_turn_necks, tn);
  if (ResyncCount(tn, turn_necks, "Server missed a turn_neck at time %d (%d %d)"))
    LastAction->turn_neck_type = CMD_none;
  prev_says = std::exchange(last_says, sa);
  says = sa;
}

template <typename T>
T BasePlayer::SensedValue(Time time, T last, T prev, const char *report) const {
  if (time == sense_time) return last;
  if (time == prev_sense_time) return prev;
  my_error(report, time.t);
  return 0;
}

float BasePlayer::GetMySensedSpeed(Time time) {
  return SensedValue(time, last_speed, prev_speed, "Don't know my speed at time %d");
}
float BasePlayer::GetMySensedStamina(Time time) {
  return SensedValue(time, last_stamina, prev_stamina, "Don't know my stamina at time %d");
}
float BasePlayer::GetMySensedEffort(Time time) {
  return SensedValue(time, last_effort, prev_effort, "Don't know my effort at time %d");
}
float BasePlayer::GetMySensedNeckAngle(Time time) {
  return SensedValue(time, last_neck_rel_ang, prev_neck_rel_ang,
                     "Don't know my neck angle at time %d");
}
int BasePlayer::GetMySensedKicks(Time time) {
  return SensedValue(time, last_kicks, prev_kicks, "Don't know my kicks at time %d");
}
int BasePlayer::GetMySensedDashes(Time time) {
  return SensedValue(time, last_dashes, prev_dashes, "Don't know my dashes at time %d");
}
int BasePlayer::GetMySensedTurns(Time time) {
  return SensedValue(time, last_turns, prev_turns, "Don't know my turns at time %d");
}
int BasePlayer::GetMySensedSays(Time time) {
  return SensedValue(time, last_says, prev_says, "Don't know my says at time %d");
}
int BasePlayer::GetMySensedTurnNecks(Time time) {
  return SensedValue(time, last_turn_necks, prev_turn_necks, "Don't know my turn_necks at time %d");
}

Bool BasePlayer::SensedInfoKnown(Time time) const {
  return Bool(time == sense_time || time == prev_sense_time);
}

namespace {

// In step with the cycles a narrow sight comes every cycle, a normal one every second and
// a wide one every third, and the server widens the view to match: two thirds of the
// visible angle per cycle between sights.
int synch_see_cycles(Vwidth width) {
  switch (width) {
    case VW_Narrow: return 1;
    case VW_Normal: return 2;
    default: return 3;
  }
}

}  // namespace

int BasePlayer::MySightInterval() const {
  if (SynchSee) return synch_see_cycles(ViewWidth) * SP_simulator_step;
  int interval = SP_send_step;
  if (ViewWidth == VW_Narrow) interval /= 2;
  if (ViewWidth == VW_Wide) interval *= 2;
  if (ViewQuality == VQ_Low) interval /= 2;
  return interval;
}

Time BasePlayer::PreviousSightTime() const { return LastSightTime - LastSightInterval; }

float BasePlayer::MyViewAngle(Time time) const {
  const Vwidth width = time < ViewWidthTime ? LastViewWidth : ViewWidth;
  float angle = SP_visible_angle;
  if (SynchSee) {
    angle = angle * static_cast<float>(2 * synch_see_cycles(width)) / 3;
  } else if (width == VW_Narrow) {
    angle /= 2;
  } else if (width == VW_Wide) {
    angle *= 2;
  }
  return angle / 2;
}

Bool BasePlayer::InViewAngle(Time time, float ang, float buffer) const {
  return Bool(std::fabs(ang) < MyViewAngle(time) - buffer);
}
