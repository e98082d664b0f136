#pragma once

#include "world/base_model.h"

// The team's world model. A team that needs its own kinds of ball or player object
// overrides CreateBallObject and CreatePlayersObject here.
class MyModel : public BaseModel {};
