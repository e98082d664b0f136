#pragma once

#include "foundation/vector.h"

// The fixed landmarks a player localises itself from. Positions are for a team on the
// left; a team on the right negates them, so its own goal also lies at negative x.
enum MarkerType {
  Goal_L,
  Goal_R,
  Flag_C,
  Flag_CT,
  Flag_CB,
  Flag_LT,
  Flag_LB,
  Flag_RT,
  Flag_RB,
  Flag_PLT,
  Flag_PLC,
  Flag_PLB,
  Flag_PRT,
  Flag_PRC,
  Flag_PRB,
  Flag_GLT,
  Flag_GLB,
  Flag_GRT,
  Flag_GRB,
  Flag_TL50,
  Flag_TL40,
  Flag_TL30,
  Flag_TL20,
  Flag_TL10,
  Flag_T0,
  Flag_TR10,
  Flag_TR20,
  Flag_TR30,
  Flag_TR40,
  Flag_TR50,
  Flag_BL50,
  Flag_BL40,
  Flag_BL30,
  Flag_BL20,
  Flag_BL10,
  Flag_B0,
  Flag_BR10,
  Flag_BR20,
  Flag_BR30,
  Flag_BR40,
  Flag_BR50,
  Flag_LT30,
  Flag_LT20,
  Flag_LT10,
  Flag_L0,
  Flag_LB10,
  Flag_LB20,
  Flag_LB30,
  Flag_RT30,
  Flag_RT20,
  Flag_RT10,
  Flag_R0,
  Flag_RB10,
  Flag_RB20,
  Flag_RB30,
  No_Marker
};

enum SideLine { SL_Left, SL_Right, SL_Top, SL_Bottom, SL_No_Line };

constexpr int kMarkerCount = No_Marker;
constexpr int kLineCount = SL_No_Line;

// A marker's position for a team on the left; the goal-post flags follow goal_width.
Vector MarkerPosition(MarkerType m);
// A point on the line whose direction from the centre is the line's outward normal.
Vector LinePosition(SideLine l);
