#include "team/my_behaviour.h"

int MyBehaviour::PR_NumTeammatesInBodyCone(float, float, float) const { return 0; }
int MyBehaviour::PR_NumTeammatesInNeckCone(float, float, float) const { return 0; }
int MyBehaviour::PR_NumOpponentsInBodyCone(float, float, float) const { return 0; }
int MyBehaviour::PR_NumOpponentsInNeckCone(float, float, float) const { return 0; }
int MyBehaviour::PR_NumTeamlessPlayersInBodyCone(float, float, float) const { return 0; }
int MyBehaviour::PR_NumTeamlessPlayersInNeckCone(float, float, float) const { return 0; }
Unum MyBehaviour::PR_BallPossessor() const { return 0; }
char MyBehaviour::PR_TeamInPossession() const { return '?'; }
Vector MyBehaviour::PR_FindFormationPosition() const { return Vector(); }
Vector MyBehaviour::PR_select_free_sector() { return Vector(); }
Unum MyBehaviour::PR_select_teammate_to_pass() const { return 0; }
Unum MyBehaviour::PR_select_teammate_to_pass_base_on_formation() const { return 0; }
Unum MyBehaviour::PR_closest_teammate_to_ball_base_on_formation() const { return 0; }
Vector MyBehaviour::PR_select_point_to_pass(Vector, Vector TeammatePos) const {
  return TeammatePos;
}
