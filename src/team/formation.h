#pragma once

#include "foundation/vector.h"

constexpr int kFormationGrid = 5;  // at most 5 grid columns and 5 rows
constexpr int kFormationPlayers = 11;
constexpr int kFormationFileSize = 2292;  // the .frm record: no header, little-endian

// Where one player stands for each node of its formation's grid of ball positions, and how
// its entry is read (flag): 0 parked off the field, 1 a plain table, 2 symmetric about
// the long axis, 3 the mirror image of the previous player.
class PlayerForm {
 public:
  Vector PPos[kFormationGrid][kFormationGrid];
  int flag = 0;

  void Set(unsigned i, unsigned j, Vector v);
  Vector Get(unsigned i, unsigned j) const;
  void SetFlag(int f) { flag = f; }
  int GetFlag() const { return flag; }
};

// A formation: for every player, its place as a function of where the ball is,
// interpolated between the nodes of a small grid over the field. Positions are in the
// own side's frame, so a place is a valid move target as it stands.
class Formation {
 public:
  unsigned NoXreg = 2;
  unsigned NoYreg = 2;
  float Xreg[kFormationGrid] = {};
  float Yreg[kFormationGrid] = {};
  PlayerForm PForm[kFormationPlayers];

  // An evenly spaced grid over the whole field, every player parked.
  Formation(unsigned NoX, unsigned NoY);

  // 0 on success, -1 when the file cannot be written (or closed) whole.
  int Save(const char *path) const;
  // 0 on success, -1 when the file cannot be read, is shorter than a record, or holds a
  // grid outside 2..5 nodes or not increasing; the formation is then left as it was.
  int Load(const char *path);

  // The record as it stands in a .frm file, and back; FromBytes refuses what Load refuses.
  void ToBytes(unsigned char (&bytes)[kFormationFileSize]) const;
  bool FromBytes(const unsigned char (&bytes)[kFormationFileSize]);

  // Where player index p (uniform number - 1) stands with the ball at (x, y).
  Vector GetPPos(int p, float x, float y) const;
};
