#pragma once

#include "action/command.h"
#include "foundation/angles.h"
#include "foundation/game_time.h"
#include "foundation/types.h"
#include "foundation/vector.h"
#include "perception/field_markers.h"
#include "runtime/draw_records.h"
#include "runtime/game_modes.h"

class BasePlayer;
class BaseModel;
class PlayerObject;
struct HetroPlayer;

constexpr int kDrawTableSize = kDrawBatchRecords;

// Base of every team behaviour. Behaviour code reads the game through it (the player's
// game state, the active world model) and acts through its primitive commands, which
// write the cycle's commands into the pending record that the player sends after the
// decision. It also predicts motion, composes the team's say messages and finds free
// space around the ball.
//
// Its members are defined by subject:
//   action/base_behaviour.cpp      construction and the active model
//   action/behaviour_queries.cpp   the game, this player's type, self state, players by
//                                  list and closest, the ball, landmarks, areas, offside
//   action/player_queries.cpp      Player*, Teammate* and Opponent* per player
//   action/primitive_commands.cpp  Do_* and VerifyDash
//   action/prediction.cpp          prediction
//   action/say_composers.cpp       compose_message*
//   action/draw_channel.cpp        the viewer's channel: Draw*, FillObjInfoTable, SendObjectInfo
//   action/radial_map.cpp          Select*UsingRMap
class BaseBehaviour {
 public:
  BasePlayer *PlayerPtr = nullptr;
  BaseModel *ActiveModel = nullptr;
  int ActiveModelNo = 0;
  Command *BehaveAction = nullptr;
  DrawInfo DrawTable[kDrawTableSize] = {};
  int NoDraw = 0;
  long DrawSide = 0;  // offsets the viewer's record types of a right-side player

  // Registers itself with the player, at most ten behaviours.
  explicit BaseBehaviour(BasePlayer *BP);
  virtual ~BaseBehaviour();
  BaseBehaviour(const BaseBehaviour &) = delete;
  BaseBehaviour &operator=(const BaseBehaviour &) = delete;

  // One decision.
  virtual void Behave() = 0;

  void SetActiveModel(int n);
  void SetActiveModel(BaseModel *model) { ActiveModel = model; }
  BaseModel *GetActiveModel() const { return ActiveModel; }
  int GetActiveModelNo() const { return ActiveModelNo; }

  // --- The game, from the player ---
  char MySide() const;
  char TheirSide() const;
  const char *MyTeamName() const;
  const char *TheirTeamName() const;
  Pmode PlayMode() const;
  Time PlayModeTime() const;
  Kmode KickOffMode() const;
  int MyScore() const;
  int TheirScore() const;
  Time CurrentTime() const;
  Time LastTime() const;
  Time LastSightTime() const;
  Time LastSenseTime() const;
  Time LastSoundTime() const;
  Bool FirstActionSinceLastSight() const;
  int MySightInterval() const;
  Bool IsGoalie() const;
  Unum MyNumber() const;
  Vqual MyViewQuality() const;
  Vwidth MyViewWidth() const;
  Time MyViewWidthTime() const;
  float MyViewAngle() const;
  float MyViewAngle(Time time) const;
  Bool InViewAngle(AngleDeg ang, float buffer) const;
  MarkerType MyGoal() const;
  MarkerType TheirGoal() const;

  // --- This player's type, and the others' as far as the server told them ---
  const HetroPlayer &MyType() const;
  const HetroPlayer &PlayerType(char side, Unum num) const;
  float MySize() const;
  float MyKickableMargin() const;

  // --- Self state, from the active model ---
  Vector MyPos() const;
  float MyX() const;
  float MyY() const;
  AngleDeg MyBodyAng() const;
  AngleDeg MyNeckGlobalAng() const;
  AngleDeg MyNeckRelAng() const;
  Vector MyVel() const;
  float MySpeed() const;
  AngleDeg MyDir() const;
  float MyConf() const;
  float MyVelConf() const;
  Time MyPosTime() const;
  Time MyVelTime() const;
  Time MyUpdateTime() const;
  float MyStamina() const;
  float MyEffort() const;
  float MyRecovery() const;

  float DistanceTo(Vector p) const;
  AngleDeg AngleToFromBody(Vector p) const;
  AngleDeg AngleToFromNeck(Vector p) const;
  AngleDeg AngleToGlobal(Vector p) const;
  Vector BodyPolar2Gpos(float dist, AngleDeg ang) const;
  Vector NeckPolar2Gpos(float dist, AngleDeg ang) const;
  Vector Global2RelativeToMyBody(Vector p) const;
  Vector Global2RelativeToMyNeck(Vector p) const;
  Vector RelativeToMyBody2Global(Vector p) const;
  Vector RelativeToMyNeck2Global(Vector p) const;
  Bool AtPos(Vector p, float buffer) const;
  Bool AtPos(Vector p) const;

  // --- Players ---
  PlayerObject *const *TeammatePointers() const;
  PlayerObject *const *OpponentPointers() const;
  PlayerObject *const *TeamlessPlayerPointers() const;
  int NumTeammates() const;
  int NumOpponents() const;
  int NumTeamlessPlayers() const;
  PlayerObject *GetTeammate(Unum n) const;
  PlayerObject *GetOpponent(Unum n) const;
  PlayerObject *GetPlayer(char side, Unum n) const;

  // Per player, by side and number: this player itself answers from its self state.
  float PlayerPositionValid(char side, Unum n) const;
  Vector PlayerAbsolutePosition(char side, Unum n) const;
  float PlayerDistanceTo(char side, Unum n, Vector p) const;
  float PlayerDistance(char side, Unum n) const;
  AngleDeg PlayerAngleFromBody(char side, Unum n) const;
  AngleDeg PlayerAngleFromNeck(char side, Unum n) const;
  Vector PlayerRelativeToBodyPosition(char side, Unum n) const;
  Vector PlayerRelativeToNeckPosition(char side, Unum n) const;
  float PlayerX(char side, Unum n) const;
  float PlayerY(char side, Unum n) const;
  float PlayerSpeed(char side, Unum n) const;
  AngleDeg PlayerRelativeToBodyHeading(char side, Unum n) const;
  AngleDeg PlayerRelativeToNeckHeading(char side, Unum n) const;
  AngleDeg PlayerAbsoluteHeading(char side, Unum n) const;
  Vector PlayerAbsoluteVelocity(char side, Unum n) const;
  Vector PlayerRelativeToBodyVelocity(char side, Unum n) const;
  Vector PlayerRelativeToNeckVelocity(char side, Unum n) const;
  float PlayerVelocityValid(char side, Unum n) const;
  AngleDeg PlayerRelativeToBodyBodyAngle(char side, Unum n) const;
  AngleDeg PlayerRelativeToNeckBodyAngle(char side, Unum n) const;
  AngleDeg PlayerRelativeToBodyNeckAngle(char side, Unum n) const;
  AngleDeg PlayerRelativeToNeckNeckAngle(char side, Unum n) const;
  AngleDeg PlayerRelativeNeckAngle(char side, Unum n) const;
  AngleDeg PlayerAbsoluteBodyAngle(char side, Unum n) const;
  float PlayerBodyAngleValid(char side, Unum n) const;
  AngleDeg PlayerAbsoluteNeckAngle(char side, Unum n) const;
  float PlayerNeckAngleValid(char side, Unum n) const;

  float PlayerPositionValid(const PlayerObject *player) const;
  Vector PlayerAbsolutePosition(const PlayerObject *player) const;
  float PlayerDistanceTo(const PlayerObject *player, Vector p) const;
  float PlayerDistance(const PlayerObject *player) const;
  AngleDeg PlayerAngleFromBody(const PlayerObject *player) const;
  AngleDeg PlayerAngleFromNeck(const PlayerObject *player) const;
  Vector PlayerRelativeToBodyPosition(const PlayerObject *player) const;
  Vector PlayerRelativeToNeckPosition(const PlayerObject *player) const;
  float PlayerX(const PlayerObject *player) const;
  float PlayerY(const PlayerObject *player) const;
  float PlayerSpeed(const PlayerObject *player) const;
  AngleDeg PlayerRelativeToBodyHeading(const PlayerObject *player) const;
  AngleDeg PlayerRelativeToNeckHeading(const PlayerObject *player) const;
  AngleDeg PlayerAbsoluteHeading(const PlayerObject *player) const;
  Vector PlayerAbsoluteVelocity(const PlayerObject *player) const;
  Vector PlayerRelativeToBodyVelocity(const PlayerObject *player) const;
  Vector PlayerRelativeToNeckVelocity(const PlayerObject *player) const;
  float PlayerVelocityValid(const PlayerObject *player) const;
  AngleDeg PlayerRelativeToBodyBodyAngle(const PlayerObject *player) const;
  AngleDeg PlayerRelativeToNeckBodyAngle(const PlayerObject *player) const;
  AngleDeg PlayerRelativeToBodyNeckAngle(const PlayerObject *player) const;
  AngleDeg PlayerRelativeToNeckNeckAngle(const PlayerObject *player) const;
  AngleDeg PlayerRelativeNeckAngle(const PlayerObject *player) const;
  AngleDeg PlayerAbsoluteBodyAngle(const PlayerObject *player) const;
  float PlayerBodyAngleValid(const PlayerObject *player) const;
  AngleDeg PlayerAbsoluteNeckAngle(const PlayerObject *player) const;
  float PlayerNeckAngleValid(const PlayerObject *player) const;

  float TeammatePositionValid(Unum n) const;
  Vector TeammateAbsolutePosition(Unum n) const;
  float TeammateDistanceTo(Unum n, Vector p) const;
  float TeammateDistance(Unum n) const;
  AngleDeg TeammateAngleFromBody(Unum n) const;
  AngleDeg TeammateAngleFromNeck(Unum n) const;
  Vector TeammateRelativeToBodyPosition(Unum n) const;
  Vector TeammateRelativeToNeckPosition(Unum n) const;
  float TeammateX(Unum n) const;
  float TeammateY(Unum n) const;
  float TeammateSpeed(Unum n) const;
  AngleDeg TeammateRelativeToBodyHeading(Unum n) const;
  AngleDeg TeammateRelativeToNeckHeading(Unum n) const;
  AngleDeg TeammateAbsoluteHeading(Unum n) const;
  Vector TeammateAbsoluteVelocity(Unum n) const;
  Vector TeammateRelativeToBodyVelocity(Unum n) const;
  Vector TeammateRelativeToNeckVelocity(Unum n) const;
  float TeammateVelocityValid(Unum n) const;
  AngleDeg TeammateRelativeToBodyBodyAngle(Unum n) const;
  AngleDeg TeammateRelativeToNeckBodyAngle(Unum n) const;
  AngleDeg TeammateRelativeToBodyNeckAngle(Unum n) const;
  AngleDeg TeammateRelativeToNeckNeckAngle(Unum n) const;
  AngleDeg TeammateRelativeNeckAngle(Unum n) const;
  AngleDeg TeammateAbsoluteBodyAngle(Unum n) const;
  float TeammateBodyAngleValid(Unum n) const;
  AngleDeg TeammateAbsoluteNeckAngle(Unum n) const;
  float TeammateNeckAngleValid(Unum n) const;

  float OpponentPositionValid(Unum n) const;
  Vector OpponentAbsolutePosition(Unum n) const;
  float OpponentDistanceTo(Unum n, Vector p) const;
  float OpponentDistance(Unum n) const;
  AngleDeg OpponentAngleFromBody(Unum n) const;
  AngleDeg OpponentAngleFromNeck(Unum n) const;
  Vector OpponentRelativeToBodyPosition(Unum n) const;
  Vector OpponentRelativeToNeckPosition(Unum n) const;
  float OpponentX(Unum n) const;
  float OpponentY(Unum n) const;
  float OpponentSpeed(Unum n) const;
  AngleDeg OpponentRelativeToBodyHeading(Unum n) const;
  AngleDeg OpponentRelativeToNeckHeading(Unum n) const;
  AngleDeg OpponentAbsoluteHeading(Unum n) const;
  Vector OpponentAbsoluteVelocity(Unum n) const;
  Vector OpponentRelativeToBodyVelocity(Unum n) const;
  Vector OpponentRelativeToNeckVelocity(Unum n) const;
  float OpponentVelocityValid(Unum n) const;
  AngleDeg OpponentRelativeToBodyBodyAngle(Unum n) const;
  AngleDeg OpponentRelativeToNeckBodyAngle(Unum n) const;
  AngleDeg OpponentRelativeToBodyNeckAngle(Unum n) const;
  AngleDeg OpponentRelativeToNeckNeckAngle(Unum n) const;
  AngleDeg OpponentRelativeNeckAngle(Unum n) const;
  AngleDeg OpponentAbsoluteBodyAngle(Unum n) const;
  float OpponentBodyAngleValid(Unum n) const;
  AngleDeg OpponentAbsoluteNeckAngle(Unum n) const;
  float OpponentNeckAngleValid(Unum n) const;

  PlayerObject *ClosestPlayerObjectTo(Vector p, Bool include_me) const;
  PlayerObject *ClosestTeammateObjectTo(Vector p, Bool include_me, Bool include_teamless) const;
  PlayerObject *ClosestOpponentObjectTo(Vector p, Bool include_teamless) const;
  PlayerObject *ClosestTeamlessObjectTo(Vector p) const;
  PlayerObject *ClosestPlayerObjectToBall(Bool include_me) const;
  PlayerObject *ClosestTeammateObjectToBall(Bool include_me, Bool include_teamless) const;
  PlayerObject *ClosestOpponentObjectToBall(Bool include_teamless) const;
  Unum ClosestTeammateTo(Vector p, Bool include_me) const;
  Unum ClosestOpponentTo(Vector p) const;
  Unum ClosestTeammateToBall(Bool include_me) const;
  Unum ClosestOpponentToBall() const;
  Unum ClosestTeammate() const;
  Unum ClosestOpponent() const;
  MarkerType ClosestGoal() const;
  MarkerType ClosestFlagTo() const;

  // --- The ball ---
  float BallDistance() const;
  AngleDeg BallAngleFromBody() const;
  AngleDeg BallAngleFromNeck() const;
  Vector BallAbsolutePosition() const;
  Vector BallRelativeToBodyPosition() const;
  Vector BallRelativeToNeckPosition() const;
  float BallX() const;
  float BallY() const;
  float BallPositionValid() const;
  float BallSpeed() const;
  AngleDeg BallRelativeToBodyHeading() const;
  AngleDeg BallRelativeToNeckHeading() const;
  AngleDeg BallAbsoluteHeading() const;
  Vector BallRelativeToBodyVelocity() const;
  Vector BallRelativeToNeckVelocity() const;
  Vector BallAbsoluteVelocity() const;
  float BallVelocityValid() const;
  Bool BallKickable(float buffer = 0) const;
  Bool BallCatchable() const;
  float BallKickRate() const;
  Bool BallMoving() const;

  // --- Landmarks and areas ---
  float MarkerDistance(MarkerType m) const;
  float MarkerDistance2(MarkerType m) const;
  AngleDeg MarkerAngleFromBody(MarkerType m) const;
  AngleDeg MarkerAngleFromNeck(MarkerType m) const;
  Vector MarkerPosition(MarkerType m) const;
  float MarkerX(MarkerType m) const;
  float MarkerY(MarkerType m) const;
  float MarkerPositionValid(MarkerType m) const;
  Bool InOwnPenaltyArea(Vector p) const;
  Bool InOwnPenaltyArea() const;
  Bool BallInOwnPenaltyArea() const;
  float MyOffsideLine() const;
  float TheirOffsideLine() const;
  AngleDeg GetBestRelHeadAngle(AngleDeg my_view_angle) const;

  // --- Primitive commands: each stores into the pending record and returns what it
  // stored, CMD_none when nothing ---
  CMDType Do_Turn(AngleDeg ang);
  CMDType Do_Dash(float power);
  CMDType Do_Kick(float power, AngleDeg dir);
  CMDType Do_Catch(AngleDeg dir);
  // A tackle: the ball, when it lies in the tackle area in front, is struck along the body at
  // power (the chance falls with its distance and offset); the player then stands still for
  // tackle_cycles whether it hit or not.
  CMDType Do_Tackle(float power);
  CMDType Do_Move(float x, float y);
  CMDType Do_Disconnect();
  CMDType Do_TurnNeck(AngleDeg ang);
  CMDType Do_ChangeView(Vqual qual, Vwidth width);
  CMDType Do_Say(const char *message);
  // Lowers a dash that would waste stamina, overshoot the limits or enter where the
  // opponents' set piece forbids.
  void VerifyDash(float *dash_power);

  // --- Prediction ---
  Vector NewVelFromDash(Vector vel, float power) const;
  AngleDeg EffectiveTurn(AngleDeg moment, float speed) const;
  AngleDeg EffectiveTurn(AngleDeg moment) const;
  AngleDeg MaxEffectiveTurn() const;
  AngleDeg MaxEffectiveTurn(float speed) const;
  float CorrectDashPowerForStamina(float dash_power, float stamina, float effort,
                                   float recovery) const;
  float CorrectDashPowerForStamina(float dash_power, float stamina) const;
  float CorrectDashPowerForStamina(float dash_power) const;
  void UpdatePredictedStaminaWithDash(float *pStamina, float *pEffort, float *pRecovery,
                                      float dash_power) const;
  Vector MyPredictedPositionWithTurn(float turn_ang, int steps, float dash_power, bool with_turn,
                                     int idle_cycles = 0) const;
  Vector MyPredictedPosition(int steps, float dash_power, int idle_cycles = 0) const;
  Vector MyPredictedPositionWithQueuedActions() const;
  AngleDeg MyPredictedBodyAngleWithQueuedActions() const;
  AngleDeg PredictedPointRelAngFromBodyWithQueuedActions(Vector point) const;
  int PredictedCyclesToPoint(Vector pt, float dash_power) const;
  int PredictedCyclesToPoint(Vector pt) const;
  int NumTurnsToAngle(float targ_body_ang, float curr_body_ang, float curr_speed) const;
  int NumTurnsToAngle(float targ_body_ang, float curr_body_ang) const;
  int NumTurnsToAngle(float targ_body_ang) const;
  Vector BallPredictedPosition(int steps, float kick_power, AngleDeg kick_angle) const;
  Vector BallPredictedPosition(int steps) const;
  Vector BallPredictedPositionWithQueuedActions(int steps) const;
  // A straight run from rest at full power; a player of unknown type runs as the default.
  int NumCyclesToPlayerIntercept(Vector player_pos) const;
  int NumCyclesToPlayerIntercept(Vector player_pos, const HetroPlayer &type) const;
  int NumCyclesToTeammateIntercept(Unum num) const;
  int NumCyclesToOpponentIntercept(Unum num) const;
  Unum FastestTemmateToIntercept(Bool include_me) const;
  Unum FastestOpponentToIntercept() const;

  // --- Team communication: the text of a complete say command, or null ---
  char *compose_message_2();
  char *compose_message();
  char *compose_message_1(Unum receiver, char type, Vector pnt);

  // --- The debugging viewer's channel: drawings are batched and go out 50 at a time or
  // on a flush; with the external timer off nothing is sent but batches still empty ---
  void DrawLine(float x1, float y1, float x2, float y2, int color);
  void DrawLine(Vector p1, Vector p2, int color);
  void DrawEllipse(float x, float y, float dx, float dy, int color);
  void DrawEllipse(Vector p, float r, int color);
  void DrawEllipse(Vector p, Vector d, int color);
  void DrawClear();
  int DrawFlush();
  int DrawFlushSpecial();
  int DrawMyView();
  // The believed objects as viewer records at OPtr (room for kObjectRecords); their number.
  int FillObjInfoTable(ObjInfo *OPtr) const;
  int SendObjectInfo();

  // --- Free space around the ball ---
  Vector SelectBallDestinationUsingRMap(Bool add_central_circle);
  Vector SelectPlayerPositionUsingRMap(Vector formation_pos);

 private:
  const BasePlayer &player() const { return *PlayerPtr; }
  const BaseModel &model() const { return *ActiveModel; }
  // Whether (side, n) names this player itself.
  bool is_me(char side, Unum n) const;
};
