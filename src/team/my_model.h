#pragma once

#include "world/base_model.h"

// The team's world model.
class MyModel : public BaseModel {};
