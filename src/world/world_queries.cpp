// The questions the action and team-play layers ask of a model, and the two tables it
// keeps for them: the offside lines and how recently each direction was looked at.
#include <algorithm>
#include <cmath>

#include "config/client_params.h"
#include "config/hetro_player.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/field_geometry.h"
#include "runtime/base_player.h"
#include "world/base_model.h"

namespace {

constexpr float kFarAway2 = 40000;        // (200 m)^2: farther than anything on the field
constexpr float kFarAwayNumber2 = 44100;  // (210 m)^2
constexpr float kSectorWidth = 360.0f / kHeadSectors;
constexpr float kNeckCandidateStep = 30;
constexpr int kNeckCandidatesPerTurn = 12;

}  // namespace

// --- Players by number ---

Vector BaseModel::PlayerAbsolutePosition(char side, Unum num) const {
  const PlayerObject *const player = GetPlayer(side, num);
  if (!player) {
    my_error("No player %c %d in the model", side, num);
    return Vector();
  }
  return player->get_abs_pos();
}

float BaseModel::TeammatePositionValid(Unum num) const {
  return PlayerPositionValid(PlayerPtr->MySide, num);
}

float BaseModel::OpponentPositionValid(Unum num) const {
  return PlayerPositionValid(PlayerPtr->TheirSide, num);
}

Vector BaseModel::TeammateAbsolutePosition(Unum num) const {
  return PlayerAbsolutePosition(PlayerPtr->MySide, num);
}

Vector BaseModel::OpponentAbsolutePosition(Unum num) const {
  return PlayerAbsolutePosition(PlayerPtr->TheirSide, num);
}

float BaseModel::PlayerDistanceTo(char side, Unum num, Vector p) const {
  if (!PlayerPositionValid(side, num)) my_error("can't get distance from invalid player");
  return PlayerAbsolutePosition(side, num).dist(p);
}

float BaseModel::TeammateDistanceTo(Unum num, Vector p) const {
  return PlayerDistanceTo(PlayerPtr->MySide, num, p);
}

float BaseModel::OpponentDistanceTo(Unum num, Vector p) const {
  return PlayerDistanceTo(PlayerPtr->TheirSide, num, p);
}

// --- Nearest objects ---

PlayerObject *BaseModel::closest_in(PlayerObject *const *list, int from, int count, Vector p,
                                    PlayerObject *best, float &best_d2) const {
  for (int i = from; i < count; ++i) {
    PlayerObject *const candidate = list[i];
    if (!candidate->pos_valid()) continue;
    // Only an object the sighting could be: within the distance that player can move.
    const float radius = CP_max_player_move_factor * candidate->max_speed;
    const float d2 = p.dist2(candidate->gpos);
    if (d2 < radius * radius && d2 < best_d2) {
      best = candidate;
      best_d2 = d2;
    }
  }
  return best;
}

PlayerObject *BaseModel::ClosestPlayerObjectTo(Vector p, Bool include_me) const {
  float best_d2 = kFarAway2;
  PlayerObject *best =
      closest_in(MyPlayers, include_me ? 0 : 1, num_my_players, p, nullptr, best_d2);
  best = closest_in(TheirPlayers, 0, num_their_players, p, best, best_d2);
  return closest_in(TeamlessPlayers, 0, num_teamless_players, p, best, best_d2);
}

PlayerObject *BaseModel::ClosestTeammateObjectTo(Vector p, Bool include_me,
                                                 Bool include_teamless) const {
  float best_d2 = kFarAway2;
  PlayerObject *best =
      closest_in(MyPlayers, include_me ? 0 : 1, num_my_players, p, nullptr, best_d2);
  if (include_teamless)
    best = closest_in(TeamlessPlayers, 0, num_teamless_players, p, best, best_d2);
  return best;
}

PlayerObject *BaseModel::ClosestOpponentObjectTo(Vector p, Bool include_teamless) const {
  float best_d2 = kFarAway2;
  PlayerObject *best = closest_in(TheirPlayers, 0, num_their_players, p, nullptr, best_d2);
  if (include_teamless)
    best = closest_in(TeamlessPlayers, 0, num_teamless_players, p, best, best_d2);
  return best;
}

PlayerObject *BaseModel::ClosestTeamlessObjectTo(Vector p) const {
  float best_d2 = kFarAway2;
  return closest_in(TeamlessPlayers, 0, num_teamless_players, p, nullptr, best_d2);
}

PlayerObject *BaseModel::ClosestPlayerObjectTo(char side, Vector p, Bool include_me,
                                               Bool include_teamless) const {
  if (side == PlayerPtr->MySide) return ClosestTeammateObjectTo(p, include_me, include_teamless);
  if (side == PlayerPtr->TheirSide) return ClosestOpponentObjectTo(p, include_teamless);
  return ClosestPlayerObjectTo(p, include_me);
}

// --- Nearest numbers ---

Unum BaseModel::ClosestTeammateTo(Vector p, Bool include_me) const {
  Unum best = 0;
  float best_d2 = kFarAwayNumber2;
  for (Unum num = kFirstUnum; num <= kLastUnum; ++num) {
    if (num == PlayerPtr->MyNumber && !include_me) continue;
    if (!TeammatePositionValid(num)) continue;
    const float d2 = TeammateAbsolutePosition(num).dist2(p);
    if (d2 < best_d2) {
      best = num;
      best_d2 = d2;
    }
  }
  return best;
}

Unum BaseModel::ClosestOpponentTo(Vector p) const {
  Unum best = 0;
  float best_d2 = kFarAwayNumber2;
  for (Unum num = kFirstUnum; num <= kLastUnum; ++num) {
    if (!OpponentPositionValid(num)) continue;
    const float d2 = OpponentAbsolutePosition(num).dist2(p);
    if (d2 < best_d2) {
      best = num;
      best_d2 = d2;
    }
  }
  return best;
}

// --- Areas, goals and the ball ---

const StationaryObject &BaseModel::GetMarker(MarkerType m) const {
  static const StationaryObject none;
  if (m < 0 || m >= kMarkerCount) {
    my_error("No marker %d", static_cast<int>(m));
    return none;
  }
  return PlayerPtr->Marker[m];
}

// The area where the goalie may catch (BallCatchable): strictly inside its lines, so a
// ball on or behind the goal line is never caught. The goalie's own positioning test in
// goalie.cpp differs on purpose: it has no goal-line bound.
Bool BaseModel::InOwnPenaltyArea(Vector p) const {
  return Bool(MarkerX(PlayerPtr->RM_My_Goal) < p.x && p.x < MarkerX(PlayerPtr->RM_My_PC_Flag) &&
              std::fabs(p.y) < kPenaltyAreaHalfWidth);
}

Bool BaseModel::InOwnPenaltyArea() const { return MyConf() ? InOwnPenaltyArea(MyPos()) : FALSE; }

MarkerType BaseModel::ClosestGoal() const {
  return MyConf() && MyX() < 0 ? PlayerPtr->RM_My_Goal : PlayerPtr->RM_Their_Goal;
}

Bool BaseModel::BallInOwnPenaltyArea() const {
  return BallPositionValid() ? InOwnPenaltyArea(Ball->gpos) : FALSE;
}

PlayerObject *BaseModel::ClosestPlayerObjectToBall(Bool include_me) const {
  return ClosestPlayerObjectTo(BallAbsolutePosition(), include_me);
}

PlayerObject *BaseModel::ClosestTeammateObjectToBall(Bool include_me, Bool include_teamless) const {
  return ClosestTeammateObjectTo(BallAbsolutePosition(), include_me, include_teamless);
}

PlayerObject *BaseModel::ClosestOpponentObjectToBall(Bool include_teamless) const {
  return ClosestOpponentObjectTo(BallAbsolutePosition(), include_teamless);
}

float BaseModel::BallKickRate() const { return Ball->get_kick_rate(*this, PlayerPtr->CurrentTime); }

Bool BaseModel::BallCatchable() const {
  return Bool(Ball->catchable(*this) && InOwnPenaltyArea() && CP_goalie &&
              PlayerPtr->PlayMode == PM_Play_On);
}

// --- Offside lines ---

namespace {

// The second-smallest of the xs below 0 (0 when fewer than two); with sign -1 the
// second-largest above 0.
template <typename Valid>
float second_last(PlayerObject *const *list, int from, int count, float sign, Valid valid) {
  float first = 0;
  float second = 0;
  for (int i = from; i < count; ++i) {
    if (!valid(*list[i])) continue;
    const float x = sign * list[i]->gpos.x;
    if (x < second) {
      second = x;
      if (x < first) {
        second = first;
        first = x;
      }
    }
  }
  return sign * second;
}

}  // namespace

void BaseModel::UpdateOffsideLines() {
  if (!SP_use_offside) return;
  const auto valid = [](const PlayerObject &p) { return p.pos_valid() != 0; };
  const bool ball = BallPositionValid() != 0;

  const float ours = second_last(MyPlayers, 1, num_my_players, 1, valid);
  their_offside_line = ball && Ball->gpos.x < ours ? Ball->gpos.x : ours;
  const float theirs = second_last(TheirPlayers, 0, num_their_players, -1, valid);
  my_offside_line = ball && Ball->gpos.x > theirs ? Ball->gpos.x : theirs;
}

// --- Head confidence ---

void BaseModel::InitHeadConfidence() { std::fill_n(GlobalHeadConfidence, kHeadSectors, 0.0f); }

void BaseModel::UpdateHeadConfidence() {
  const float half_view = PlayerPtr->MyViewAngle();
  const AngleDeg neck = MyBodyAng() + MyNeckRelAng();
  for (int i = 0; i < kHeadSectors; ++i)
    if (std::fabs(GetNormalizeAngleDeg(neck - kSectorWidth * i)) <= half_view)
      GlobalHeadConfidence[i] = 1;
}

void BaseModel::DecayHeadConfidence() {
  for (float &c : GlobalHeadConfidence) c *= CP_view_conf_decay;
}

float BaseModel::EvaluateRelHeadAngle(int start, int n) const {
  float score = 0;
  for (int j = 0; j < n; ++j)
    score += 1 - GlobalHeadConfidence[((start + j) % kHeadSectors + kHeadSectors) % kHeadSectors];
  return score;
}

AngleDeg BaseModel::GetBestRelHeadAngle(AngleDeg my_view_angle) const {
  // A view of more than a turn (a damaged parameter) adds whole turns of sectors to every
  // candidate's score alike: only what is left over tells them apart.
  const int sectors =
      static_cast<int>(std::fmod(my_view_angle, 360.0f)) / static_cast<int>(kSectorWidth);
  AngleDeg best = SP_min_neck_angle;
  float best_score = -1;
  // Candidates a turn apart look the same way and score the same, and only a higher score
  // wins: a turn of them answers for any range the server announces.
  AngleDeg c = SP_min_neck_angle;
  for (int n = 0; n < kNeckCandidatesPerTurn && c <= SP_max_neck_angle;
       ++n, c += kNeckCandidateStep) {
    float start = GetNormalizeAngleDeg(MyBodyAng() + c - my_view_angle);
    while (start < 0) start += 360;
    int k = static_cast<int>(start * kHeadSectors / 360) + 1;
    if (k > kHeadSectors - 1) k -= kHeadSectors;
    const float score = EvaluateRelHeadAngle(k, sectors);
    if (score > best_score) {
      best_score = score;
      best = c;
    }
  }
  return best;
}
