/*
 * Runs one player's side of a match: it connects, agrees side and number with the server, and then
 * turns each step into at most one decision. Socket input moves the clock and the models, while
 * timer ticks or the server's think request ask whether the step is due. A due step passes through
 * the behaviours, which fill a pending command record, and that record is sent and kept as the
 * last action. The time of the last decision is the shared guard that stops a second one in the
 * same step.
 */
#include "runtime/base_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "action/base_behaviour.h"
#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/option.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "foundation/angles.h"
#include "foundation/diagnostics.h"
#include "foundation/field_geometry.h"
#include "foundation/numeric.h"
#include "runtime/process.h"
#include "world/base_model.h"

namespace {

// Has to stay one above the width in the %99[^)] conversions below, which leave room for the
// terminator.
constexpr int kPlayModeWordSize = 100;
constexpr float kMinGoalieVersion = 4.0f;

void wait_for_server(BaseClient &client) {
  if (!client.WaitSocketMessage())
    fatal_error("BasePlayer::SendInitializeMessage -> Wait massage failed !");
}

}  // namespace

BasePlayer::BasePlayer() : LastAction(new Command) {}

BasePlayer::~BasePlayer() {
  delete LastAction;
  // Models and behaviours take themselves out of the tables as they go.
  while (NoModels > 0) delete ModelPtr[NoModels - 1];
  while (NoBehaviours > 0) delete BehaviourPtr[NoBehaviours - 1];
}

// The order matters: the handshake supplies the side and number that the field set-up and the
// belief log use, and the stamina reset walks the model table, so it has to follow CreateModels.
void BasePlayer::InitializePlayer() {
  if (InitSocketConnection(CP_host, SP_port) != 0)
    fatal_error("BasePlayer::BasePlayer -> Can't open connection !");
  SendInitializeMessage();
  // Sights in step with the cycles, right after the body sense: without it a sight comes
  // at a real-time moment that may fall after the cycle's decision.
  if (SP_synch_mode) SendSocketMessage("(synch_see)");
  CreateModels();
  CreateBehaviours();
  reset_stamina();
  InitializeField();
  if (CP_belief_log[0] != '\0' && Beliefs.Open(CP_belief_log, MyTeamName, MySide, MyNumber) != 0) {
    // The whole name: a formatted report would cut a long path.
    char text[sizeof CP_belief_log + 32];
    std::snprintf(text, sizeof text, "Can't write the belief log \"%s\"", CP_belief_log);
    fatal_error(text);
  }
}

void BasePlayer::CreateModels() {}

void BasePlayer::InitializeField() {
  const float q = SP_qstep_dist;
  // The relative width of the band of distances whose logarithms lie within half a step of a given
  // one. For q = 0.1 it is 1.05127 - 0.95123, about 0.100, so a distance of 20 is uncertain over
  // about 2.
  quantize_err_const = std::exp(q / 2) - std::exp(-q / 2);
  Tan_of_half_deg = std::tan(Deg2Rad(0.5f));

  OwnPenaltyArea = Rectangle(-kFieldHalfLength, -kPenaltyAreaLineX, -kPenaltyAreaHalfWidth,
                             kPenaltyAreaHalfWidth);
  OwnGoalieArea =
      Rectangle(-kFieldHalfLength, -kGoalAreaLineX, -kGoalAreaHalfWidth, kGoalAreaHalfWidth);
  TheirPenaltyArea =
      Rectangle(kPenaltyAreaLineX, kFieldHalfLength, -kPenaltyAreaHalfWidth, kPenaltyAreaHalfWidth);
  TheirGoalieArea =
      Rectangle(kGoalAreaLineX, kFieldHalfLength, -kGoalAreaHalfWidth, kGoalAreaHalfWidth);
  FieldRectangle =
      Rectangle(-kFieldHalfLength, kFieldHalfLength, -kFieldHalfWidth, kFieldHalfWidth);
  // Left means negative y at both ends of the field, not left as seen by each goal's defenders.
  MyLeftGoalKickSpot = Vector(-kGoalAreaLineX, -kGoalAreaHalfWidth);
  MyRightGoalKickSpot = Vector(-kGoalAreaLineX, kGoalAreaHalfWidth);
  TheirLeftGoalKickSpot = Vector(kGoalAreaLineX, -kGoalAreaHalfWidth);
  TheirRightGoalKickSpot = Vector(kGoalAreaLineX, kGoalAreaHalfWidth);

  // The start scores are configured by the server's left and right, so they are swapped for a
  // player on the right.
  MyScore = MySide == 'l' ? SP_start_goal_l : SP_start_goal_r;
  TheirScore = MySide == 'l' ? SP_start_goal_r : SP_start_goal_l;
  InitializeMarkers();
}

// Expects a fixed sequence: the reply, two parameter messages, then one message per player type.
// Each is parsed before the next wait, and a failed wait or a refused reply is fatal.
void BasePlayer::SendInitializeMessage() {
  if (CP_reconnect != 0) {
    std::snprintf(Sendbuf, sizeof Sendbuf, "(reconnect %s %d)", MyTeamName, CP_reconnect);
  } else if (IsGoalie() && CP_version >= kMinGoalieVersion) {
    std::snprintf(Sendbuf, sizeof Sendbuf, "(init %s (version %.2f) (goalie))", MyTeamName,
                  CP_version);
  } else {
    std::snprintf(Sendbuf, sizeof Sendbuf, "(init %s (version %.2f))", MyTeamName, CP_version);
  }
  if (SendSocketMessage() != 0)
    fatal_error("BasePlayer::SendInitializeMessage -> Can't send initialize message !");

  wait_for_server(*this);
  if (!ReadInitReply(Recvbuf))
    fatal_error("BasePlayer::SendInitializeMessage -> Can't get init massage !");

  wait_for_server(*this);
  BaseOption::ParseParamMessage(Recvbuf);
  wait_for_server(*this);
  BaseOption::ParseParamMessage(Recvbuf);
  // The server may announce more types than we assumed before it spoke.
  if (ParseFirstTime) CreateHetroPlayers(PP_player_types);
  for (int type = 0; type < PP_player_types; ++type) {
    wait_for_server(*this);
    Parse_PlayerType(Recvbuf);
  }
  ParseFirstTime = 0;
}

// Works on locals and stores them after the checks, so a refused reply leaves the player
// unchanged. "(init l 7 before_kick_off)" fills all three conversions and gives side l, number 7.
Bool BasePlayer::ReadInitReply(const char *reply) {
  char side = 0;
  int number = 0;
  char mode[kPlayModeWordSize] = {};
  if (std::strncmp(reply, "(init", 5) == 0) {
    if (std::sscanf(reply, "(init %c %d %99[^)]", &side, &number, mode) != 3) return FALSE;
  } else if (std::strncmp(reply, "(reconnect", 10) == 0) {
    // This form of the reply is read without a number, so ours comes from the option we
    // reconnected with and goes through the same range check.
    if (std::sscanf(reply, "(reconnect %c %99[^)]", &side, mode) != 2) return FALSE;
    number = CP_reconnect;
  } else {
    return FALSE;
  }
  // A damaged reply must not make the player someone no server names.
  if ((side != 'l' && side != 'r') || number < 1 || number > kLastUnum) return FALSE;
  MySide = side;
  MyNumber = number;
  TheirSide = MySide == 'l' ? 'r' : 'l';
  // The first letter decides: any mode not starting with b counts as play on, and KickOffMode then
  // keeps its value.
  if (mode[0] == 'b') {
    SetPlayMode(PM_Before_Kick_Off);
    KickOffMode = MySide == 'l' ? KO_Mine : KO_Theirs;
  } else {
    SetPlayMode(PM_Play_On);
  }
  return TRUE;
}

// Counts ticks within the step and acts once few enough are left. With 10 ticks per cycle and 3
// left to act, ticks 1 to 6 return early and tick 7 may decide; if a sight is still awaited, later
// ticks try again.
void BasePlayer::TimerCallback() {
  const Bool running = Bool(!ClockStopped);
  if (LastInterruptTime != CurrentTime) {
    if (running && CurrentTime - 1 != LastInterruptTime) my_error("Missed a cycle??");
    // One tick short is tolerated; a larger shortfall is reported, but not while the clock is
    // stopped.
    if (running && InterruptsThisCycle < CP_interrupts_per_cycle - 1)
      my_error("Only %d interrupts last cycle", InterruptsThisCycle);
    LastInterruptTime = CurrentTime;
    InterruptsThisCycle = 0;
  }
  ++InterruptsThisCycle;

  if (running && CP_interrupts_per_cycle - InterruptsThisCycle > CP_interrupts_left_to_act) return;
  if (!running) StoppedClockMSec += tick_interval_ms();
  if (WaitingForSight()) return;
  if (CurrentTime > LastActionOpTime) Decide();
}

// Mirrors the test in TimerCallback, so the two must change together. With 10 ticks per cycle, 3
// left to act and 2 counted, it returns 5, which is tick 7. A count left from an earlier step is
// taken as 0, because the next tick will reset it.
int BasePlayer::TicksUntilAction() const {
  // Once the step is decided, or while its sight is awaited, only input can change that.
  if (!(CurrentTime > LastActionOpTime) || WaitingForSight()) return kNoTick;
  if (ClockStopped) return 1;
  const int counted = LastInterruptTime != CurrentTime ? 0 : InterruptsThisCycle;
  return std::max(1, CP_interrupts_per_cycle - CP_interrupts_left_to_act - counted);
}

void BasePlayer::Think() {
  if (CurrentTime > LastActionOpTime && !WaitingForSight()) {
    // A whole step passes in each think while the clock stands, as its ticks would add.
    if (ClockStopped) StoppedClockMSec += SP_simulator_step;
    Decide();
  }
  // Sent even when no decision was made, whether the step was already decided or its sight is
  // still awaited.
  SendSocketMessage("(done)");
}

// A sight interval of a full step or longer does not hold the decision back, since such a step may
// bring no sight. With steps of 100 ms, an interval of 75 ms waits and one of 150 ms does not.
bool BasePlayer::WaitingForSight() const {
  // Sights are taken in only after the first decision, so that one never waits.
  if (LastActionOpTime == Time() || MySightInterval() >= SP_simulator_step ||
      !(LastSightTime < CurrentTime))
    return false;
  const Command &last = *LastAction;
  // The command is compared with the current view fields, so it stops counting as an improvement
  // once they have caught up with it.
  const bool view_improving =
      last.change_view_valid() &&
      (last.change_view_width > ViewWidth ||
       (last.change_view_width <= ViewWidth && last.change_view_qual > ViewQuality));
  return !view_improving;
}

// While the behaviours run, LastActionOpTime still names the previous decision and
// FirstActionOpSinceLastSight tells them whether a sight has arrived since then. Both are updated
// afterwards, so moving those lines up would change what the behaviours see.
void BasePlayer::Decide() {
  if (!ClockStopped && CurrentTime - 1 != LastActionOpTime && LastActionOpTime.t != 0)
    my_error("Missed a cycle!!  (%d %d)", LastActionOpTime.t, LastActionOpTime.s);
  if (NewSight) FirstActionOpSinceLastSight = TRUE;
  if (NoModels > 0) Beliefs.Write(CurrentTime, *ModelPtr[0], HeardSays);
  ExecuteBehaviours();
  LastActionOpTime = CurrentTime;
  FirstActionOpSinceLastSight = FALSE;
  SendCommands();
  NewSight = FALSE;
}

void BasePlayer::ExecuteBehaviours() {
  if (NoBehaviours == 0) return;
  BaseBehaviour *const behaviour = BehaviourPtr[0];
  behaviour->SetActiveModel(0);
  behaviour->Behave();
  ChosenBehaviourNo = 0;
  // Behave may switch the active model, so model 0 is selected again for whatever reads it next.
  behaviour->SetActiveModel(0);
}

void BasePlayer::SendCommands() {
  if (NoBehaviours == 0) return;
  BaseBehaviour *const chosen = BehaviourPtr[ChosenBehaviourNo];
  Command &pending = *chosen->BehaveAction;
  // A command stamped for the previous step still passes quietly; an older one is reported but
  // sent all the same.
  const Time stale = CurrentTime - 1;

  // The counts raised here are later compared with the server's in SetMySensedInfo, where a
  // difference marks the last command as not executed. A command sent without its count would look
  // like a miss.
  if (pending.action_valid()) {
    SendSocketMessage(pending.action_command);
    switch (pending.action_type) {
      case CMD_dash: count_up(dashes); break;
      case CMD_turn: count_up(turns); break;
      case CMD_kick:
        count_up(kicks);
        // Each model's ball records the kick, which SetMySensedInfo has forgotten again if the
        // server's kick count disagrees.
        std::for_each(ModelPtr, ModelPtr + NoModels, [this, &pending](BaseModel *model) {
          model->GetBall()->set_past_kick(*model, pending.action_power, pending.action_angle,
                                          CurrentTime);
        });
        break;
      default: break;
    }
  }
  if (pending.turn_neck_valid()) {
    if (pending.turn_neck_time < stale) my_error("old turn_neck");
    SendSocketMessage(pending.turn_neck_command);
    count_up(turn_necks);
  }
  if (pending.say_valid()) {
    if (pending.say_time < stale) my_error("old say");
    SendSocketMessage(pending.say_command);
    count_up(says);
  }
  if (pending.change_view_valid()) {
    if (pending.change_view_time < stale) my_error("old change_view");
    SendSocketMessage(pending.change_view_command);
  }
  if (SP_sense_body_step > SP_simulator_step) {
    my_error("Sending sense_body");
    SendSocketMessage("(sense_body)");
  }

  // The record just sent becomes the last action; the behaviour gets the older one back.
  std::swap(chosen->BehaveAction, LastAction);
  NewAction = TRUE;
  std::for_each(BehaviourPtr, BehaviourPtr + NoBehaviours,
                [](BaseBehaviour *behaviour) { behaviour->BehaveAction->clear_types(); });
}

void BasePlayer::SocketCallback() {
  const Time before = CurrentTime;
  while (ReceiveSocketMessage() == 1) Parse(Recvbuf);
  // Going from cycle 10 to 12 in one drain is reported, because cycle 11 passed without a
  // decision. Sub-steps of a stopped clock are left out.
  if (CurrentTime - before > 1 && before.s == 0 && CurrentTime.s == 0)
    my_error("Received several steps at once -- missing action ops!!! (%d %d)", before.t, before.s);
}

int BasePlayer::PlayerTypeId(char side, Unum num) const {
  // Checked before the number is used as an index into the type tables.
  if (num < kFirstUnum || num > kLastUnum) return kUnknownPlayerType;
  if (side == MySide) return num == MyNumber ? HPType : TeammateHPType[num];
  if (side == TheirSide) return OpponentHPType[num];
  return kUnknownPlayerType;
}

Bool BasePlayer::IsGoalie() const {
  // The goalie option applies just to the client at the head of the list, so other players in the
  // same process are field players.
  return Bool(CP_goalie && BaseClient::First == static_cast<const BaseClient *>(this));
}

void BasePlayer::reset_stamina() {
  const auto effort_max = static_cast<float>(PlayerTypeRecord(HPType).effort_max);
  std::for_each(ModelPtr, ModelPtr + NoModels, [effort_max](BaseModel *model) {
    model->stamina = SP_stamina_max;
    model->effort = effort_max;
    model->recovery = 1.0f;
  });
}

void BasePlayer::ClearSeenInfo() {
  std::for_each(ModelPtr, ModelPtr + NoModels,
                [](BaseModel *model) { model->ClearModelSeenInfo(); });
  // Clears just the markers listed as seen, so it has to run before the count is set to zero.
  std::for_each(SeenMarker, SeenMarker + num_seen_markers,
                [this](MarkerType m) { Marker[m].clear_seen(); });
  num_seen_markers = 0;
  ClosestMarker = No_Marker;
  UnnamedGoal = No_Marker;
  SeenLine = SL_No_Line;
}

void BasePlayer::RemoveAllPlayers() {
  // Relies on a client's destruction moving First on; otherwise the loop would return to a deleted
  // client.
  while (BaseClient::First) {
    BaseClient *const client = BaseClient::First;
    client->CloseSocketConnection();
    delete client;
  }
}
