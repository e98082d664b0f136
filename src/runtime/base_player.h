#pragma once

#include "action/command.h"
#include "foundation/game_time.h"
#include "foundation/rectangle.h"
#include "foundation/types.h"
#include "foundation/vector.h"
#include "runtime/base_client.h"
#include "runtime/belief_log.h"
#include "runtime/game_modes.h"
#include "world/object.h"

class BaseModel;
class BaseBehaviour;
struct SensedInfo;

constexpr int kMaxModels = 10;
constexpr int kMaxBehaviours = 10;
constexpr int kTeamNameSize = 20;
constexpr int kMaxSeenMarkers = 100;

// One player in the game: its connection, the game state it follows (side, number, play
// mode, score, the clock), what its body sensor reported, and its world models and
// behaviours. The agent's clock advances only on body senses; while the server's clock
// stands still each body sense makes a sub-step. It decides at most once per step.
//
// Its members are defined by subject:
//   runtime/base_player.cpp          set-up, handshake, field, callbacks, the behaviours
//                                    and sending their commands, PlayerTypeId, IsGoalie
//   runtime/base_player_sensing.cpp  the clock, the play mode, the view, the body sensor's
//                                    history (update_time, SetMySensedInfo, GetMySensed*)
//   perception/message_dispatch.cpp  Parse, Take_*, Apply_Sense and the parsers of hear,
//                                    score, fullstate, type changes, trainer and coaches
//   perception/referee_calls.cpp     Parse_Referee_Sound
//   perception/player_sound.cpp      Parse_Player_Sound*
//   perception/visual_parser.cpp     Parse_Sight*
//   perception/sight_delivery.cpp    InitializeMarkers, See* and Hear*
class BasePlayer : public BaseClient {
 public:
  int NoModels = 0;
  int NoBehaviours = 0;
  int ChosenBehaviourNo = 0;
  BaseModel *ModelPtr[kMaxModels] = {};
  BaseBehaviour *BehaviourPtr[kMaxBehaviours] = {};

  // Our own player type, a record of HP.
  int HPType = 0;
  // The other players' types by uniform number, as the server told them: every player
  // starts as the default type; an opponent's later type is kUnknownPlayerType.
  int TeammateHPType[kLastUnum + 1] = {};
  int OpponentHPType[kLastUnum + 1] = {};
  Unum MyNumber = 0;
  char MySide = 'l';
  char TheirSide = 'r';
  char TheirTeamName[kTeamNameSize] = "\n";
  Pmode PlayMode = PM_Before_Kick_Off;
  Time PlayModeTime;
  Kmode KickOffMode = KO_Mine;
  int MyScore = 0;
  int TheirScore = 0;

  Bool ClockStopped = FALSE;
  int StoppedClockMSec = 0;
  Time LastInterruptTime;
  int InterruptsThisCycle = 0;
  Bool NewSight = FALSE;
  Bool FirstActionOpSinceLastSight = FALSE;
  int LastSightInterval = 0;
  Time LastStartClockTime{-1, 0};
  Time LastActionOpTime;
  Time CurrentTime;
  Time LastTime{-1, 0};
  Time LastSightTime;
  Time LastSenseTime;
  int LeapCycle = -1;  // a leap ahead not yet confirmed by the next body sense; -1 none
  Time LastSoundTime;

  Vqual ViewQuality = VQ_High;
  Vwidth ViewWidth = VW_Normal;
  // The server sends sights in step with its cycles (it confirmed "(synch_see)"): every
  // cycle narrow, every second normal, every third wide, each wider than in real time.
  Bool SynchSee = FALSE;
  Vwidth LastViewWidth = VW_Normal;
  Time ViewWidthTime;

  Time sense_time{-1, 0};
  Time prev_sense_time{-1, 0};
  Command *LastAction = nullptr;
  Bool NewAction = FALSE;

  // Commands of each kind sent, as counted here and as the server last reported them.
  int kicks = 0, dashes = 0, turns = 0, says = 0, turn_necks = 0;
  float last_speed = 0, prev_speed = 0;
  float last_stamina = 0, prev_stamina = 0;
  float last_effort = 0, prev_effort = 0;
  float last_neck_rel_ang = 0, prev_neck_rel_ang = 0;
  int last_kicks = 0, prev_kicks = 0;
  int last_dashes = 0, prev_dashes = 0;
  int last_turns = 0, prev_turns = 0;
  int last_says = 0, prev_says = 0;
  int last_turn_necks = 0, prev_turn_necks = 0;
  // Teammates' say messages decoded, for the belief log.
  int HeardSays = 0;
  BeliefLog Beliefs;

  Rectangle OwnPenaltyArea, OwnGoalieArea, TheirPenaltyArea, TheirGoalieArea, FieldRectangle;
  Vector MyLeftGoalKickSpot, MyRightGoalKickSpot, TheirLeftGoalKickSpot, TheirRightGoalKickSpot;

  float quantize_err_const = 0;
  float Tan_of_half_deg = 0;

  // The landmarks, and what the sight being processed showed of them.
  StationaryObject Marker[kMarkerCount];
  StationaryObject Fieldline[kLineCount];
  MarkerType SeenMarker[kMaxSeenMarkers] = {};
  int num_seen_markers = 0;
  MarkerType ClosestMarker = No_Marker;
  float ClosestMarkerDist = 0;
  // The goal sensed without its name, named after the belief; it can never correct it.
  MarkerType UnnamedGoal = No_Marker;
  SideLine SeenLine = SL_No_Line;
  // Markers named from the agent's side: each always names the same point of its frame.
  MarkerType RM_My_Goal = Goal_L;
  MarkerType RM_Their_Goal = Goal_R;
  MarkerType RM_LB_Flag = Flag_LT;
  MarkerType RM_LC_Flag = Flag_CT;
  MarkerType RM_LF_Flag = Flag_RT;
  MarkerType RM_RB_Flag = Flag_LB;
  MarkerType RM_RC_Flag = Flag_CB;
  MarkerType RM_RF_Flag = Flag_RB;
  MarkerType RM_My_PC_Flag = Flag_PLC;
  MarkerType RM_Their_PC_Flag = Flag_PRC;

  BasePlayer();
  // Deletes the last action, the models and the behaviours.
  ~BasePlayer() override;

  void TimerCallback() override;
  void SocketCallback() override;
  int TicksUntilAction() const override;
  // The synchronous server's "(think)": decide as the tick clock would at its acting tick,
  // send the commands, then "(done)".
  void Think();
  // Connects, performs the handshake, creates models and behaviours, sets up the field.
  virtual void InitializePlayer();
  virtual void CreateModels();
  virtual void CreateBehaviours() = 0;
  virtual void ExecuteBehaviours();

  // The handshake: init or reconnect, the reply, the parameter and player-type messages.
  void SendInitializeMessage();
  // Reads the server's reply to init or reconnect; FALSE when it is neither.
  Bool ReadInitReply(const char *reply);
  // Sends the pending commands of the chosen behaviour, in the fixed order.
  void SendCommands();
  // Whether the step's decision is held back for its sight: sights come faster than
  // cycles, none has come in this step, and the last command did not just improve the view.
  bool WaitingForSight() const;

  // One server message, and its parsers by kind; rest is the text after the cycle.
  void Parse(char *msg);
  // What a body sense that was read whole tells: the view mode, the body and the counts.
  void Apply_Sense(const SensedInfo &info);
  // A sight and a body sense as Parse hands them on, with what each moves in the clock
  // and the models.
  void Take_Sight(const char *rest);
  void Take_Body_Sense(int cycle, const char *rest);
  void Parse_Sound(Time time, char *rest);
  void Parse_Score(Time time, const char *rest);
  void Parse_Sight(Time time, const char *rest);
  void Parse_Fullstate(Time time, const char *rest);
  // A substitution, from the text after the message's head: "UNUM TYPE)" for ourselves
  // or a teammate, "UNUM)" for an opponent. Anything else is reported and ignored.
  void Parse_ChangePlayerType(const char *rest);
  void Parse_Referee_Sound(char *content);
  void Parse_Trainer_Sound(const char *content);
  void Parse_My_Coach_Sound(Time time, const char *content);
  void Parse_Their_Coach_Sound(Time time, const char *content);
  // A player's say, from the text after the hear time; a teammate's message of our format
  // sets the header's time, sender and receiver and delivers its records to the models.
  void Parse_Player_Sound(Time time, Time &stime, int &sender, int &receiver, const char *msg);
  // One record each, from its letter on; they return the position after the record.
  const char *Parse_Player_Sound_Position(Time time, const char *msg);
  const char *Parse_Player_Sound_Strategy(Time time, const char *msg);
  // One object of a sight each; the cursor ends after the object. FALSE when the object
  // is malformed, which ends the sight.
  Bool Parse_Sight_Flag(Time time, const char *&p);
  Bool Parse_Sight_Line(Time time, const char *&p);
  Bool Parse_Sight_Ball(Time time, const char *&p);
  Bool Parse_Sight_Player(Time time, const char *&p);

  // What a sight or a teammate's report shows, delivered to every model.
  void SeeMarker(MarkerType m, float dist, AngleDeg ang, Time time);
  void SeeLine(SideLine l, float dist, AngleDeg ang, Time time);
  void SeeLine(SideLine l, AngleDeg ang, Time time);
  void SeeBall(AngleDeg ang, Time time);
  void SeeBall(float dist, AngleDeg ang, Time time);
  void SeeBall(float dist, AngleDeg ang, float distch, float dirch, Time time);
  void SeePlayer(char side, Unum num, float dist, AngleDeg ang, float distch, float dirch,
                 AngleDeg body_ang, AngleDeg neck_ang, Time time);
  void SeePlayer(char side, Unum num, AngleDeg ang, Time time);
  void SeePlayer(char side, Unum num, float dist, AngleDeg ang, Time time);
  void SeePlayer(char side, float dist, AngleDeg ang, Time time);
  void SeePlayer(float dist, AngleDeg ang, Time time);
  void SeePlayer(char side, AngleDeg ang, Time time);
  void SeePlayer(AngleDeg ang, Time time);
  void HearBall(float x, float y, float conf, float dist, Time time);
  void HearBall(float x, float y, float pconf, float dx, float dy, float vconf, float dist,
                Time time);
  void HearPlayer(char side, Unum num, float x, float y, float conf, float dist, Time time);
  void HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                  float vconf, float dist, Time time);
  void HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                  float vconf, AngleDeg bang, float bconf, AngleDeg nang, float nconf, float dist,
                  Time time);

  // A player's type as far as we know it: ours, a teammate's, an opponent's while it has
  // not been changed; otherwise kUnknownPlayerType.
  int PlayerTypeId(char side, Unum num) const;

  void SetPlayMode(Pmode mode);
  Time update_time(int t);
  // Whether a body sense's cycle can be the server's: a leap far ahead of the clock is taken
  // for damage, unless the next body sense goes on from it.
  bool PlausibleCycle(int t);
  // The server's clock stands still before kick-off: a body sense of a later cycle means the
  // game is under way, and the referee's call that said so was lost.
  // Called with the clock just moved by a body sense.
  void CatchUpWithRunningClock();
  void sanitize_time(Time &time) const;
  void reset_stamina();
  void ClearSeenInfo();

  void SetMySensedInfo(float st, float e, float sp, float ha, int k, int d, int tu, int sa, int tn,
                       Time ti);
  float GetMySensedSpeed(Time time);
  float GetMySensedStamina(Time time);
  float GetMySensedEffort(Time time);
  float GetMySensedNeckAngle(Time time);
  int GetMySensedKicks(Time time);
  int GetMySensedDashes(Time time);
  int GetMySensedTurns(Time time);
  int GetMySensedSays(Time time);
  int GetMySensedTurnNecks(Time time);
  Bool SensedInfoKnown(Time time) const;

  // Milliseconds between sights in the current view mode.
  int MySightInterval() const;
  Time PreviousSightTime() const;
  // Half the view cone, in degrees.
  float MyViewAngle(Time time) const;
  float MyViewAngle() const { return MyViewAngle(CurrentTime); }
  Bool InViewAngle(Time time, float ang, float buffer) const;
  Bool InViewAngle(float ang, float buffer) const { return InViewAngle(CurrentTime, ang, buffer); }
  Bool IsGoalie() const;

  float LastActionAngle() const { return LastAction->action_angle; }
  float LastActionPower() const { return LastAction->action_power; }
  float LastActionX() const { return LastAction->action_x; }
  float LastActionY() const { return LastAction->action_y; }
  CMDType LastActionType() const { return LastAction->action_type; }
  Time LastActionTime() const { return LastAction->action_time; }
  Bool LastActionValid() const { return LastAction->action_valid(); }
  Bool LastActionValid(Time time) const { return LastAction->action_valid(time); }

  // Closes and deletes every client.
  static void RemoveAllPlayers();

 protected:
  // The field's fixed areas and spots, the side-dependent score, and the landmarks.
  void InitializeField();
  // The step's decision: the behaviours run once and their commands go out.
  void Decide();
  // The marker and line tables and the side-relative names, once the side is known.
  void InitializeMarkers();

 private:
  // The server's count of one command kind against our own; on a difference our count
  // follows the server and the last action is taken as not executed.
  Bool ResyncCount(int sensed, int &own, const char *report);
  template <typename T>
  T SensedValue(Time time, T last, T prev, const char *report) const;
};
