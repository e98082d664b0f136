#pragma once

#include <string>
#include <string_view>

#include "team/formation.h"

// The text form of a formation: what people edit, compiled to the .frm record the player
// loads. Line by line; '#' starts a comment, blank lines are ignored:
//
//   columns X1 .. Xn          ball x of the grid columns: 2 to 5 values, increasing
//   rows Y1 .. Ym             ball y of the grid rows: 2 to 5 values, increasing
//   player N MODE             N is the uniform number, 1 to 11, each once; MODE is parked,
//                             table, symmetric or mirror
//   (x, y) (x, y) ..          after a table or symmetric player: one line per grid column,
//                             in order, with the player's place for each row of the column
//
// A mirror player has no lines of its own, except player 1, who has no one to mirror and
// reads its lines as a table. A flag value without a name, read as a table, is written
// "player N table flag F".
//
// A record stores more than the lookup reads: grid values past the used columns and rows,
// and places outside a player's table. They are as a new Formation of the same grid size
// has them, unless a "spare" line says otherwise:
//
//   spare column I X  /  spare row J Y  /  spare player N column I row J (x, y)
//
// (indices from 1). So any record converts to text and back byte for byte.

struct FormationTextError {
  int line = 0;  // from 1
  std::string message;
};

// Replaces formation with the one the text describes; false, with the first fault, when
// the text is not a complete formation.
bool ReadFormationText(std::string_view text, Formation &formation, FormationTextError &error);

// The text of a formation, every float written so that it reads back to the same bits.
// False when the record cannot be written so: a grid the reader refuses, or a NaN.
bool WriteFormationText(const Formation &formation, std::string &text, std::string &error);
