#include "team/my_behaviour.h"

void MyBehaviour::kick_for_velocity(Vector) {}
void MyBehaviour::PR_kick_to_point(Vector, float) {}
void MyBehaviour::PR_kick_to_point_in_steps(Vector, int) {}
void MyBehaviour::PR_hard_kick(Vector, int) {}
void MyBehaviour::PR_shot(Vector pos) { PR_hard_kick(pos, 4); }
int MyBehaviour::PR_pass_ball_to(int) { return 0; }
int MyBehaviour::PR_shot_drible_pass() { return 0; }
void MyBehaviour::PR_dribble_to_point(Vector) {}
void MyBehaviour::PR_continue_dribble() {}
