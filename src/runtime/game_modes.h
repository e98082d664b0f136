/*
 * Defines plain enumerations with explicit values and no behaviour.
 */
#pragma once

// The game's state as the player follows it: play mode, kick-off side, view mode.

enum Pmode {
  PM_No_Mode = 0,
  PM_Before_Kick_Off = 1,
  // In each My/Their pair the Their value is the My value plus one. Parity does not tell the side:
  // My is even from 2 to 12, but PM_My_Offside_Kick is 15.
  PM_My_Kick_Off = 2,
  PM_Their_Kick_Off = 3,
  PM_My_Kick_In = 4,
  PM_Their_Kick_In = 5,
  PM_My_Corner_Kick = 6,
  PM_Their_Corner_Kick = 7,
  PM_My_Goal_Kick = 8,
  PM_Their_Goal_Kick = 9,
  PM_My_Free_Kick = 10,
  PM_Their_Free_Kick = 11,
  PM_My_Goalie_Free_Kick = 12,
  PM_Their_Goalie_Free_Kick = 13,
  PM_Drop_Ball = 14,
  PM_My_Offside_Kick = 15,
  PM_Their_Offside_Kick = 16,
  PM_Play_On = 17,
  PM_Half_Time = 18,
  PM_Time_Up = 19,
  PM_Extended_Time = 20,
  PM_Pause = 21,
  PM_My_Penalty_kick = 22,
  PM_Their_Penalty_kick = 23,
  PM_Foul = 24,
  PM_Human = 25,
  PM_Back_Pass = 26,
};

enum Kmode { KO_Mine = 0, KO_Theirs = 1 };

enum Vqual { VQ_Low = 0, VQ_High = 1 };

enum Vwidth { VW_Narrow = 0, VW_Normal = 1, VW_Wide = 2 };
