#pragma once

#include "foundation/game_time.h"
#include "foundation/types.h"
#include "foundation/vector.h"
#include "perception/field_markers.h"
#include "world/ball_object.h"
#include "world/player_object.h"

class BasePlayer;
struct HetroPlayer;

constexpr int kModelPlayers = 2 * kTeamSize;  // the players on the field, the agent included
constexpr int kPlayerListSize = 25;
constexpr int kHeadSectors = 18;  // 20-degree sectors of directions

// One world model of one player: the agent's own state, the ball and the other players.
// The player drives it: after each sight (localisation, then the objects) and after each
// body sense (the motion model carries everything forward).
class BaseModel {
 public:
  BasePlayer *PlayerPtr = nullptr;
  int ModelNo = 0;

  Time sight_position_correction_time;
  Vector sight_position_correction;
  Time my_pos_time;
  Time my_vel_time;
  Vector pos;
  AngleDeg body_ang = 0;
  AngleDeg neck_rel_ang = 0;
  Vector vel;
  float conf = 0;
  float vel_conf = 0;
  float stamina = 0;
  float effort = 0;
  float recovery = 1.0f;

  BallObject *Ball = nullptr;
  PlayerObject *Players = nullptr;  // element 0 is the agent itself
  PlayerObject *MyPlayers[kPlayerListSize] = {};
  PlayerObject *TheirPlayers[kPlayerListSize] = {};
  PlayerObject *TeamlessPlayers[kPlayerListSize] = {};
  PlayerObject *FreePlayers[kPlayerListSize] = {};  // handed out from the end
  TempPlayerObject *UnknownPlayers = nullptr;
  int num_players = 0;
  int num_my_players = 0;
  int num_their_players = 0;
  int num_teamless_players = 0;
  int num_free_players = 0;
  int num_unknown_players = 0;

  float my_offside_line = 0;
  float their_offside_line = 0;
  float GlobalHeadConfidence[kHeadSectors] = {};

  BaseModel() = default;
  // Deletes its objects and leaves the player's table.
  virtual ~BaseModel();
  BaseModel(const BaseModel &) = delete;
  BaseModel &operator=(const BaseModel &) = delete;

  // Registers the model with the player (at most ten) and creates its objects.
  virtual void InitializeModel(BasePlayer *player);
  virtual BallObject *CreateBallObject();
  virtual PlayerObject *CreatePlayersObject(int n);

  // --- Self state ---
  Vector MyPos() const;
  float MyX() const { return MyPos().x; }
  float MyY() const { return MyPos().y; }
  AngleDeg MyBodyAng() const { return body_ang; }
  AngleDeg MyNeckRelAng() const { return neck_rel_ang; }
  AngleDeg MyNeckGlobalAng() const;
  Vector MyVel() const;
  float MySpeed() const { return MyVel().mod(); }
  // Strictly above the threshold: an estimate exactly at it does not localise the agent.
  float MyConf() const { return conf > min_valid_conf() ? conf : 0; }
  float MyVelConf() const { return vel_conf > min_valid_conf() ? vel_conf : 0; }
  Time MyPosTime() const { return my_pos_time; }
  Time MyVelTime() const { return my_vel_time; }
  Time MyUpdateTime() const { return my_pos_time < my_vel_time ? my_pos_time : my_vel_time; }
  float MyStamina() const { return stamina; }
  float MyEffort() const { return effort; }
  float MyRecovery() const { return recovery; }
  void SetMyPos(Vector p, Time t);
  void SetMyVel(Vector v, Time t);
  void SetMyBodyAng(AngleDeg a) { body_ang = a; }
  void SetMyNeckRelAng(AngleDeg a) { neck_rel_ang = a; }
  float DistanceTo(Vector p) const;
  AngleDeg AngleToFromBody(Vector p) const;
  AngleDeg AngleToFromNeck(Vector p) const;
  AngleDeg AngleToGlobal(Vector p) const;
  Vector BodyPolar2Gpos(float d, AngleDeg ang) const;
  Vector NeckPolar2Gpos(float d, AngleDeg ang) const;
  // The agent's heterogeneous player type.
  const HetroPlayer &MyPlayerType() const;
  // A player's type as far as we know it; the default type when we do not.
  const HetroPlayer &PlayerType(char side, Unum num) const;
  // The server changed a player's type: every player object moves as its type does.
  void PlayerTypesChanged();
  // The velocity after a dash of power, before the step's decay.
  Vector NewVelFromDash(Vector old_vel, float power) const;

  // --- Perception entry points ---
  void SeeBall(AngleDeg ang, Time time);
  void SeeBall(float d, AngleDeg ang, Time time);
  void SeeBall(float d, AngleDeg ang, float dch, float dirch, Time time);
  void HearBall(float x, float y, float conf, float d, Time time);
  void HearBall(float x, float y, float pconf, float dx, float dy, float vconf, float d, Time time);
  void SeePlayer(char side, Unum num, AngleDeg ang, Time time);
  void SeePlayer(char side, Unum num, float d, AngleDeg ang, Time time);
  void SeePlayer(char side, Unum num, float d, AngleDeg ang, float dch, float dirch,
                 AngleDeg body_ang_, AngleDeg neck_ang, Time time);
  void SeePlayer(char side, float d, AngleDeg ang, Time time);
  void SeePlayer(float d, AngleDeg ang, Time time);
  void HearPlayer(char side, Unum num, float x, float y, float conf, float d, Time time);
  void HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                  float vconf, float d, Time time);
  void HearPlayer(char side, Unum num, float x, float y, float pconf, float dx, float dy,
                  float vconf, AngleDeg bang, float bconf, AngleDeg nang, float nconf, float d,
                  Time time);
  // Before each sight is parsed.
  void ClearModelSeenInfo();
  BallObject *GetBall() const { return Ball; }

  // --- Updates ---
  // Localises the agent from the sight's line and closest marker, then the objects.
  void update_after_see();
  // Carries the self state and the objects forward one body sense.
  void update_after_sense();

  // --- Player bookkeeping ---
  PlayerObject *GetTeammate(Unum num) const;
  PlayerObject *GetOpponent(Unum num) const;
  PlayerObject *GetPlayer(char side, Unum num) const;
  PlayerObject *const *TeammatePointers() const { return MyPlayers; }
  PlayerObject *const *OpponentPointers() const { return TheirPlayers; }
  PlayerObject *const *TeamlessPlayerPointers() const { return TeamlessPlayers; }
  int NumTeammates() const { return num_my_players; }
  int NumOpponents() const { return num_their_players; }
  int NumTeamlessPlayers() const { return num_teamless_players; }
  float PlayerPositionValid(char side, Unum num) const;
  PlayerObject *GetNewPlayer(char side, Unum num);
  Bool ForgetAPlayer(char side);
  void CleanMyPlayers();
  void CleanTheirPlayers();
  void CleanTeamlessPlayers();
  void CleanAllPlayers();
  Bool ResetMyDuplicatePlayers();
  Bool ResetTheirDuplicatePlayers();
  void reconcile_unknown_players();
  void update_players_after_see();
  void update_players_after_sense();

  // --- World queries ---
  Vector PlayerAbsolutePosition(char side, Unum num) const;
  float TeammatePositionValid(Unum num) const;
  float OpponentPositionValid(Unum num) const;
  Vector TeammateAbsolutePosition(Unum num) const;
  Vector OpponentAbsolutePosition(Unum num) const;
  float PlayerDistanceTo(char side, Unum num, Vector p) const;
  float TeammateDistanceTo(Unum num, Vector p) const;
  float OpponentDistanceTo(Unum num, Vector p) const;

  PlayerObject *ClosestPlayerObjectTo(Vector p, Bool include_me) const;
  PlayerObject *ClosestTeammateObjectTo(Vector p, Bool include_me, Bool include_teamless) const;
  PlayerObject *ClosestOpponentObjectTo(Vector p, Bool include_teamless) const;
  PlayerObject *ClosestTeamlessObjectTo(Vector p) const;
  PlayerObject *ClosestPlayerObjectTo(char side, Vector p, Bool include_me,
                                      Bool include_teamless) const;
  Unum ClosestTeammateTo(Vector p, Bool include_me) const;
  Unum ClosestOpponentTo(Vector p) const;

  Bool InOwnPenaltyArea(Vector p) const;
  Bool InOwnPenaltyArea() const;
  MarkerType ClosestGoal() const;
  float MyOffsideLine() const { return my_offside_line; }
  float TheirOffsideLine() const { return their_offside_line; }
  MarkerType ClosestFlagTo() const { return No_Marker; }
  Bool BallInOwnPenaltyArea() const;
  PlayerObject *ClosestPlayerObjectToBall(Bool include_me) const;
  PlayerObject *ClosestTeammateObjectToBall(Bool include_me, Bool include_teamless) const;
  PlayerObject *ClosestOpponentObjectToBall(Bool include_teamless) const;
  AngleDeg GetBestRelHeadAngle(AngleDeg my_view_angle) const;

  float BallPositionValid() const { return Ball->pos_valid(); }
  float BallVelocityValid() const { return Ball->vel_valid(); }
  Vector BallAbsolutePosition() const { return Ball->get_abs_pos(); }
  float BallX() const { return Ball->get_x(); }
  float BallY() const { return Ball->get_y(); }
  float BallDistance() const { return Ball->get_dist(*this); }
  AngleDeg BallAngleFromBody() const { return Ball->get_ang_from_body(*this); }
  AngleDeg BallAngleFromNeck() const { return Ball->get_ang_from_neck(*this); }
  float BallSpeed() const { return Ball->get_speed(); }
  Vector BallAbsoluteVelocity() const { return Ball->get_abs_vel(); }
  Bool BallKickable(float buffer = 0) const { return Ball->kickable(*this, buffer); }
  float BallKickRate() const;
  Bool BallCatchable() const;
  Vector BallRelativeToBodyPosition() const { return Ball->get_rel_to_body_pos(*this); }
  Vector BallRelativeToNeckPosition() const { return Ball->get_rel_to_neck_pos(*this); }
  AngleDeg BallAbsoluteHeading() const { return Ball->get_abs_heading(); }
  AngleDeg BallRelativeToBodyHeading() const { return Ball->get_rel_to_body_heading(*this); }
  AngleDeg BallRelativeToNeckHeading() const { return Ball->get_rel_to_neck_heading(*this); }
  Vector BallRelativeToBodyVelocity() const { return Ball->get_rel_to_body_vel(*this); }
  Vector BallRelativeToNeckVelocity() const { return Ball->get_rel_to_neck_vel(*this); }

  const StationaryObject &GetMarker(MarkerType m) const;
  float MarkerDistance(MarkerType m) const { return GetMarker(m).get_dist(*this); }
  float MarkerDistance2(MarkerType m) const { return Sqr(MarkerDistance(m)); }
  AngleDeg MarkerAngleFromBody(MarkerType m) const { return GetMarker(m).get_ang_from_body(*this); }
  AngleDeg MarkerAngleFromNeck(MarkerType m) const { return GetMarker(m).get_ang_from_neck(*this); }
  Vector MarkerPosition(MarkerType m) const { return GetMarker(m).get_abs_pos(); }
  float MarkerX(MarkerType m) const { return MarkerPosition(m).x; }
  float MarkerY(MarkerType m) const { return MarkerPosition(m).y; }
  float MarkerPositionValid(MarkerType m) const { return GetMarker(m).pos_valid(); }

  // The offside lines, after every sight and body sense.
  void UpdateOffsideLines();
  void InitHeadConfidence();
  // The sectors the agent looks at now become fresh.
  void UpdateHeadConfidence();
  void DecayHeadConfidence();
  float EvaluateRelHeadAngle(int start, int n) const;

 private:
  float min_valid_conf() const;
  // The nearest valid candidate within the matching radius, or best when none is nearer.
  PlayerObject *closest_in(PlayerObject *const *list, int from, int count, Vector p,
                           PlayerObject *best, float &best_d2) const;
  void clean_list(PlayerObject **list, int &count, int first);
  Bool reset_duplicates(PlayerObject *const *list, int count, int first, Bool check_me,
                        const char *unknown_report, const char *pair_report);
  PlayerObject *player_to_hear(char side, Unum num, float x, float y);
  void free_player(PlayerObject *player);
  // The object's decay and speed limit from the type of the player it stands for.
  void apply_player_type(PlayerObject &player) const;
};
