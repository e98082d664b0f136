#include "team/my_behaviour.h"

// Until the team's play exists the player follows the game without acting.
void MyBehaviour::Behave() {}
