/*
 * Converts between the text form of a formation and its in-memory record. Reading goes through
 * TextReader, which splits the text into lines, hands each to a LineCursor and fills a Formation
 * of its own, built once both grid lines are known; the caller's object is assigned after the last
 * check. Writing first refuses grids and NaNs that the reader would refuse, then prints the grid,
 * the players and last the spare values. Both directions share has_table, grid_fault and the name
 * tables, so a change to one of these changes what is written and what is accepted together.
 */
#include "formation/formation_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// The position in this array is the flag value: ReadPlayer turns a found name into its index and
// mode_text does the reverse, so the order must agree with the flag constants below.
constexpr std::array<std::string_view, 4> kModeNames = {"parked", "table", "symmetric", "mirror"};
constexpr int kParkedFlag = 0;
constexpr int kTableFlag = 1;
constexpr int kMirrorFlag = 3;
constexpr unsigned kMinGrid = 2;
constexpr const char *kAxisNames[2] = {"columns", "rows"};
constexpr const char *kAxisName[2] = {"column", "row"};

// Whether the lookup reads the player's own table: all but the parked and the mirror of a
// previous player (player 1 has none, so its mirror flag reads as a table).
bool has_table(int p, int flag) { return flag != kParkedFlag && !(flag == kMirrorFlag && p > 0); }

// Copying the bytes gives the bit pattern without breaking the aliasing rules, as a pointer cast
// would.
std::uint32_t bits_of(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Bits, not values: -0 and 0 are different bytes in the record.
bool same_bits(float a, float b) { return bits_of(a) == bits_of(b); }
bool same_bits(const Vector &a, const Vector &b) {
  return same_bits(a.x, b.x) && same_bits(a.y, b.y);
}

// Reads a whole token as a float, as the C locale writes it; false on anything else.
bool parse_float(std::string_view token, float &value) {
  // from_chars stops at the first character it cannot use, so "1.5x" yields 1.5 with stop on the
  // x; comparing stop with end refuses it. A leading '+' or a value outside float's range is
  // reported through error. "inf" and "nan" do parse, so callers have to deal with them.
  const char *const end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, value);
  return error == std::errc() && stop == end;
}

// Same whole-token rule as parse_float: "3x", "+3", an empty token and a value too large for int
// all give false.
bool parse_int(std::string_view token, int &value) {
  const char *const end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, value);
  return error == std::errc() && stop == end;
}

// The shortest text that reads back to the same float (the plain form where it is no
// longer than the exponent form).
std::string number_text(float v) {
  // 32 characters hold any shortest float, whose longest forms are around 15 characters, such as
  // -1.1754944e-38, so the result needs no error check. Infinity becomes "inf" and negative zero
  // "-0", which parse_float reads back.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Why the lookup cannot use the first `count` values of a grid line; empty when it can.
std::string grid_fault(int axis, unsigned count, const float (&reg)[kFormationGrid]) {
  const std::string name = kAxisNames[axis];
  // The count is checked before it is used to form a pointer into reg, since a count from a record
  // may be larger than the array. The limits in the message are spelled out, so they must follow a
  // change of the constants.
  if (count < kMinGrid || count > static_cast<unsigned>(kFormationGrid))
    return name + ": a grid has 2 to 5 values, not " + std::to_string(count);
  const float *const end = reg + count;
  // Finiteness comes before order: a NaN compares false with everything and would otherwise be
  // reported as a value that does not increase.
  const float *const odd = std::find_if(reg, end, [](float r) { return !std::isfinite(r); });
  if (odd != end) return name + ": " + number_text(*odd) + " is not a finite number";
  // Written as !(a < b) so that equal neighbours count as a fault too: 0 10 10 gives "must
  // increase: 10 follows 10".
  const float *const step = std::adjacent_find(reg, end, [](float a, float b) { return !(a < b); });
  if (step != end)
    return name + " must increase: " + number_text(step[1]) + " follows " + number_text(step[0]);
  return {};
}

// Gives the words that follow "player N" in the text. Flag 2 becomes "symmetric", while 7 or -1
// becomes "table flag 7" or "table flag -1", the form ReadPlayer accepts for values without a
// name.
std::string mode_text(int flag) {
  if (flag >= 0 && flag < static_cast<int>(kModeNames.size()))
    return std::string(kModeNames[static_cast<std::size_t>(flag)]);
  return "table flag " + std::to_string(flag);
}

// The carriage return counts as space, so lines ending in CR LF read like those ending in LF.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool ends_word(char c) { return is_space(c) || c == '(' || c == ',' || c == ')'; }

// A cursor over one line with its comment cut off.
class LineCursor {
 public:
  // Without a '#', find returns npos and substr keeps the whole line. The cursor and the words it
  // returns are views into the caller's text, which must outlive them.
  explicit LineCursor(std::string_view line) : rest_(line.substr(0, line.find('#'))) {}

  bool AtEnd() {
    SkipSpace();
    return rest_.empty();
  }
  // The next word: up to a space, a parenthesis or a comma; empty at one of those.
  std::string_view Word() {
    SkipSpace();
    const auto end = std::find_if(rest_.begin(), rest_.end(), ends_word);
    const std::string_view word = rest_.substr(0, static_cast<std::size_t>(end - rest_.begin()));
    // At a parenthesis or comma the word is empty and nothing is consumed, so a loop has to use
    // Take to get past such a character. From "table(1" this removes "table" and leaves "(1".
    rest_.remove_prefix(word.size());
    return word;
  }
  bool Take(char c) {
    SkipSpace();
    // A character that does not match stays in place, so the caller can still quote it with Next.
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }
  bool Peek(char c) {
    SkipSpace();
    return !rest_.empty() && rest_.front() == c;
  }
  // What is left, for messages: the next word, or the next character.
  std::string_view Next() {
    SkipSpace();
    const std::string_view rest = rest_;
    const auto end = std::find_if(rest.begin(), rest.end(), ends_word);
    // The minimum of 1 makes a lone "(" or "," appear in the message instead of an empty quote. At
    // the end of the line substr clips to nothing, and the result is empty. Nothing but leading
    // space is consumed.
    return rest.substr(0, std::max<std::size_t>(1, static_cast<std::size_t>(end - rest.begin())));
  }

 private:
  void SkipSpace() {
    const auto start = std::find_if_not(rest_.begin(), rest_.end(), is_space);
    rest_.remove_prefix(static_cast<std::size_t>(start - rest_.begin()));
  }

  std::string_view rest_;
};

// Reads one text per object: the members carry state from line to line and Read does not reset
// them. Each helper returns false after filling in the error, and the false is passed straight up,
// so the first fault is the one reported.
class TextReader {
 public:
  explicit TextReader(FormationTextError &error) : error_(error) {}

  bool Read(std::string_view text, Formation &formation) {
    int lines = 0;
    while (!text.empty()) {
      // The last line may lack a newline; find then gives npos and min turns it into the rest of
      // the text.
      const std::size_t end = std::min(text.find('\n'), text.size());
      line_ = ++lines;
      if (!ReadLine(text.substr(0, end))) return false;
      // Skips the newline too, clamped for a last line without one. A newline at the very end
      // therefore does not count as one more line.
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    line_ = std::max(lines, 1);  // what is missing is missing at the end
    // No keyword follows the last table to close it, so it is checked here. This can come before
    // the test of formation_ because a table is open only after ReadPlayer has seen a grid.
    if (!EndTable()) return false;
    if (!formation_) return Fail("no grid: the text needs a columns and a rows line");
    for (int p = 0; p < kFormationPlayers; ++p) {
      if (player_line_[p] == 0) return Fail("player " + std::to_string(p + 1) + " is missing");
    }
    if (!CheckSpares()) return false;
    // The caller's formation is assigned only here, so a failed read leaves it as it was.
    formation = *formation_;
    return true;
  }

 private:
  bool ReadLine(std::string_view line) {
    LineCursor cursor(line);
    if (cursor.AtEnd()) return true;
    // Tested before Word, which would return an empty keyword at the parenthesis.
    if (cursor.Peek('(')) return ReadTableLine(cursor) && Finished(cursor);
    const std::string_view keyword = cursor.Word();
    // The grid lines need no Finished, as ReadGrid consumes values up to the end of the line. They
    // need no EndTable either: a table can be open only when both grid lines exist, and then
    // another one fails as a second line.
    if (keyword == "columns") return ReadGrid(cursor, 0);
    if (keyword == "rows") return ReadGrid(cursor, 1);
    if (keyword == "player") return EndTable() && ReadPlayer(cursor) && Finished(cursor);
    if (keyword == "spare") {
      // Places after a spare line belong to no player, so ReadTableLine must not blame the
      // previous one. EndTable is unaffected, since it goes by table_player_.
      last_player_ = -1;
      return EndTable() && ReadSpare(cursor) && Finished(cursor);
    }
    return Fail("unknown line " + quoted(keyword.empty() ? cursor.Next() : keyword) +
                ": expected columns, rows, player, spare or a line of places");
  }

  bool ReadGrid(LineCursor &cursor, int axis) {
    if (count_[axis] != 0) return Fail(std::string("a second ") + kAxisNames[axis] + " line");
    float reg[kFormationGrid] = {};
    unsigned count = 0;
    while (!cursor.AtEnd()) {
      // Checked before the next value is stored, as reg has room for just kFormationGrid of them.
      if (count == static_cast<unsigned>(kFormationGrid))
        return Fail(std::string(kAxisNames[axis]) + ": more than 5 values");
      if (!Number(cursor, reg[count++])) return false;
    }
    if (const std::string fault = grid_fault(axis, count, reg); !fault.empty()) return Fail(fault);
    count_[axis] = count;
    std::copy(std::begin(reg), std::end(reg), reg_[axis]);
    // The two lines may come in either order; whichever is second creates the formation, whose
    // constructor needs both counts.
    if (count_[0] != 0 && count_[1] != 0) {
      formation_.emplace(count_[0], count_[1]);
      // Copies just the used values. The ones past the count keep what the constructor gave them,
      // which is the baseline write_spares compares against.
      std::copy(reg_[0], reg_[0] + count_[0], formation_->Xreg);
      std::copy(reg_[1], reg_[1] + count_[1], formation_->Yreg);
    }
    return true;
  }

  bool ReadPlayer(LineCursor &cursor) {
    if (!formation_) return Fail("the grid (its columns and rows lines) comes before the players");
    int number;
    if (!Index(cursor, "player", kFormationPlayers, number)) return false;
    const int p = number - 1;
    // The line number doubles as the "seen" mark; lines count from 1, so 0 means not yet given.
    if (player_line_[p] != 0) {
      return Fail("player " + std::to_string(number) + " given twice (first on line " +
                  std::to_string(player_line_[p]) + ")");
    }
    const std::string_view mode = cursor.Word();
    const auto named = std::find(kModeNames.begin(), kModeNames.end(), mode);
    if (named == kModeNames.end()) {
      return Fail("unknown mode " + quoted(mode.empty() ? cursor.Next() : mode) + " for player " +
                  std::to_string(number) + ": parked, table, symmetric or mirror");
    }
    // The index of the name is the flag: "symmetric" is found at position 2 and gives flag 2.
    int flag = static_cast<int>(named - kModeNames.begin());
    if (!cursor.AtEnd()) {
      // Only a table names a flag value: the others are their own values.
      const std::string_view word = cursor.Word();
      if (flag != kTableFlag || word != "flag")
        return Fail("unexpected " + quoted(word.empty() ? cursor.Next() : word) +
                    " after the mode");
      const std::string_view token = cursor.Word();
      if (!parse_int(token, flag)) return Fail("flag " + quoted(token) + " is not a whole number");
      // Keeps one spelling per flag: "table flag 2" is refused with the advice to write
      // "symmetric", while "table flag 7" and "table flag -1" are accepted.
      if (flag >= 0 && flag < static_cast<int>(kModeNames.size()))
        return Fail("flag " + std::to_string(flag) + " has a name: write the mode " +
                    quoted(kModeNames[static_cast<std::size_t>(flag)]));
    }
    formation_->PForm[p].flag = flag;
    player_line_[p] = line_;
    last_player_ = p;
    // ReadLine has already called EndTable, so table_player_ is -1 here and stays so for a player
    // without a table.
    if (has_table(p, flag)) {
      table_player_ = p;
      table_columns_ = 0;
    }
    return true;
  }

  bool ReadTableLine(LineCursor &cursor) {
    // No table is open, and last_player_ picks the message: either no player's block is current,
    // or the current player's mode takes no places.
    if (table_player_ < 0) {
      if (last_player_ < 0) return Fail("places outside a player's table");
      return Fail("player " + std::to_string(last_player_ + 1) + " (" +
                  mode_text(formation_->PForm[last_player_].flag) + ") has no lines of places");
    }
    const std::string player = "player " + std::to_string(table_player_ + 1);
    // A complete table stays open until the next player or spare line or the end of the text, so a
    // surplus line is caught here rather than taken as stray places.
    if (table_columns_ == formation_->NoXreg) {
      return Fail(player + " has more lines of places than the grid's " +
                  std::to_string(formation_->NoXreg) + " columns");
    }
    const std::string column = "column " + std::to_string(table_columns_ + 1) + " of " + player;
    PlayerForm &form = formation_->PForm[table_player_];
    unsigned rows = 0;
    while (!cursor.AtEnd()) {
      if (rows == formation_->NoYreg) {
        return Fail(column + " has more places than the grid's " +
                    std::to_string(formation_->NoYreg) + " rows");
      }
      // One text line fills one grid column. With 3 columns and 2 rows a table is three lines of
      // two places, and the first place on the second line goes to PPos[1][0].
      if (!Place(cursor, form.PPos[table_columns_][rows++])) return false;
    }
    if (rows < formation_->NoYreg) {
      return Fail(column + " has " + std::to_string(rows) + " places, the grid has " +
                  std::to_string(formation_->NoYreg) + " rows");
    }
    ++table_columns_;
    return true;
  }

  bool ReadSpare(LineCursor &cursor) {
    // Spare values are written straight into the formation, so it must exist; creating it later
    // would also lose them.
    if (!formation_) return Fail("the grid (its columns and rows lines) comes before spare values");
    const std::string_view what = cursor.Word();
    if (what == "column" || what == "row") {
      const int axis = what == "column" ? 0 : 1;
      int index;
      if (!Index(cursor, kAxisName[axis], kFormationGrid, index)) return false;
      const std::string name = std::string(kAxisName[axis]) + " " + std::to_string(index);
      // With 3 columns, "spare column 3" is refused and "spare column 4" sets Xreg[3]. The count
      // is final here, as both grid lines have been read.
      if (static_cast<unsigned>(index) <= count_[axis])
        return Fail(name + " is part of the grid, not spare");
      if (spare_grid_[axis][index - 1]) return Fail("spare " + name + " given twice");
      spare_grid_[axis][index - 1] = true;
      float *const reg = axis == 0 ? formation_->Xreg : formation_->Yreg;
      // Unlike the used grid values, a spare one may be infinite or out of order; grid_fault looks
      // at the used values alone.
      return Number(cursor, reg[index - 1]);
    }
    if (what != "player") {
      return Fail("unknown spare value " + quoted(what.empty() ? cursor.Next() : what) +
                  ": column, row or player");
    }
    int number, column, row;
    // The && chain reads the words in their written order and stops at the first fault, so the
    // three numbers are used only once all of them are set.
    if (!Index(cursor, "player", kFormationPlayers, number) || !Keyword(cursor, "column") ||
        !Index(cursor, "column", kFormationGrid, column) || !Keyword(cursor, "row") ||
        !Index(cursor, "row", kFormationGrid, row)) {
      return false;
    }
    int &seen = spare_line_[number - 1][column - 1][row - 1];
    if (seen != 0) {
      return Fail("spare player " + std::to_string(number) + " column " + std::to_string(column) +
                  " row " + std::to_string(row) + " given twice");
    }
    // Keeps the line instead of a plain mark because CheckSpares runs after the last line and must
    // point back to this one.
    seen = line_;
    return Place(cursor, formation_->PForm[number - 1].PPos[column - 1][row - 1]);
  }

  // The table being read has all its columns.
  bool EndTable() {
    // Only too few columns can occur, as ReadTableLine refuses a surplus one. The fault is
    // reported on the player's own line, since the current line is already the next block or the
    // end.
    if (table_player_ >= 0 && table_columns_ < formation_->NoXreg) {
      return FailAt(player_line_[table_player_],
                    "player " + std::to_string(table_player_ + 1) + " has " +
                        std::to_string(table_columns_) + " lines of places, the grid has " +
                        std::to_string(formation_->NoXreg) + " columns");
    }
    table_player_ = -1;
    return true;
  }

  // A spare place must lie outside its player's table, which may come after it.
  bool CheckSpares() {
    for (int p = 0; p < kFormationPlayers; ++p) {
      // Needs the final flags, so Read calls this after it has found every player present. A
      // player without a table may have spare places anywhere in the array.
      if (!has_table(p, formation_->PForm[p].flag)) continue;
      for (unsigned i = 0; i < formation_->NoXreg; ++i) {
        for (unsigned j = 0; j < formation_->NoYreg; ++j) {
          if (spare_line_[p][i][j] != 0) {
            return FailAt(spare_line_[p][i][j],
                          "player " + std::to_string(p + 1) + " column " + std::to_string(i + 1) +
                              " row " + std::to_string(j + 1) + " is in its table, not spare");
          }
        }
      }
    }
    return true;
  }

  bool Finished(LineCursor &cursor) {
    // Fail returns false, so the || form reports and fails in one expression.
    return cursor.AtEnd() || Fail("unexpected " + quoted(cursor.Next()));
  }

  bool Number(LineCursor &cursor, float &value) {
    const std::string_view token = cursor.Word();
    // Empty here means the line ended or a parenthesis or comma stands where the number should be.
    if (token.empty()) return Fail("expected a number at " + quoted(cursor.Next()));
    if (!parse_float(token, value)) return Fail(quoted(token) + " is not a number");
    // parse_float accepts "nan", but its many bit patterns could not be restored from text.
    // Infinity passes and is refused just for used grid values, by grid_fault.
    if (std::isnan(value)) return Fail(quoted(token) + " is not a number a place can have");
    return true;
  }

  bool Index(LineCursor &cursor, const char *what, int last, int &value) {
    const std::string_view token = cursor.Word();
    // The order matters: when parsing fails value may still be unset, and || keeps it from being
    // compared.
    if (!parse_int(token, value) || value < 1 || value > last) {
      return Fail(std::string(what) + " number " + quoted(token.empty() ? cursor.Next() : token) +
                  ": 1 to " + std::to_string(last));
    }
    return true;
  }

  bool Keyword(LineCursor &cursor, const char *word) {
    const std::string_view token = cursor.Word();
    return token == word || Fail(std::string("expected ") + quoted(word) + " at " +
                                 quoted(token.empty() ? cursor.Next() : token));
  }

  bool Place(LineCursor &cursor, Vector &place) {
    if (!cursor.Take('(')) return Fail("expected a place \"(x, y)\" at " + quoted(cursor.Next()));
    float x, y;
    if (!Number(cursor, x)) return false;
    if (!cursor.Take(',')) return Fail("expected \",\" in a place at " + quoted(cursor.Next()));
    if (!Number(cursor, y)) return false;
    if (!cursor.Take(')'))
      return Fail("expected \")\" closing a place at " + quoted(cursor.Next()));
    // Assigned once the closing parenthesis is found, so a broken place leaves the target
    // untouched.
    place = Vector(x, y);
    return true;
  }

  bool Fail(std::string message) { return FailAt(line_, std::move(message)); }
  bool FailAt(int line, std::string message) {
    error_.line = line;
    error_.message = std::move(message);
    return false;
  }

  FormationTextError &error_;
  int line_ = 0;
  unsigned count_[2] = {};  // 0 until the line is read
  float reg_[2][kFormationGrid] = {};
  std::optional<Formation> formation_;  // once the grid is known
  std::array<int, kFormationPlayers> player_line_{};
  int last_player_ = -1;   // whose block the reader is in; none before it or after a spare line
  int table_player_ = -1;  // whose lines of places are being read
  unsigned table_columns_ = 0;
  bool spare_grid_[2][kFormationGrid] = {};
  int spare_line_[kFormationPlayers][kFormationGrid][kFormationGrid] = {};
};

std::string place_text(const Vector &v) {
  return "(" + number_text(v.x) + ", " + number_text(v.y) + ")";
}

std::string node_name(int p, unsigned i, unsigned j) {
  return "player " + std::to_string(p + 1) + " column " + std::to_string(i + 1) + " row " +
         std::to_string(j + 1);
}

// NaN has many byte forms and no text form; the first one in the record, or empty.
std::string find_nan(const Formation &f) {
  // Looks at the whole arrays, not just the used part, because write_spares may have to print any
  // of these values.
  for (int axis = 0; axis < 2; ++axis) {
    const float *const reg = axis == 0 ? f.Xreg : f.Yreg;
    for (int i = 0; i < kFormationGrid; ++i) {
      if (std::isnan(reg[i])) return std::string(kAxisName[axis]) + " " + std::to_string(i + 1);
    }
  }
  for (int p = 0; p < kFormationPlayers; ++p) {
    for (unsigned i = 0; i < static_cast<unsigned>(kFormationGrid); ++i) {
      for (unsigned j = 0; j < static_cast<unsigned>(kFormationGrid); ++j) {
        const Vector &v = f.PForm[p].PPos[i][j];
        if (std::isnan(v.x) || std::isnan(v.y)) return node_name(p, i, j);
      }
    }
  }
  return {};
}

void write_table(const Formation &f, const PlayerForm &form, std::string &out) {
  std::string places[kFormationGrid][kFormationGrid];
  // The width of the longest place needs all texts first, so a first pass formats them and a
  // second prints them in aligned columns.
  std::size_t width = 0;
  for (unsigned i = 0; i < f.NoXreg; ++i) {
    for (unsigned j = 0; j < f.NoYreg; ++j) {
      places[i][j] = place_text(form.PPos[i][j]);
      width = std::max(width, places[i][j].size());
    }
  }
  for (unsigned i = 0; i < f.NoXreg; ++i) {
    out += "  ";
    for (unsigned j = 0; j < f.NoYreg; ++j) {
      out += places[i][j];
      // Pads to one more than the widest place, so at least one space follows each: with width 8,
      // "(0, 0)" has 6 characters and gets 3 spaces.
      out.append(width + 1 - places[i][j].size(), ' ');
    }
    // A comment for people; LineCursor cuts it off, so editing it does not change the grid.
    out += "# ball x " + number_text(f.Xreg[i]) + "\n";
  }
}

// Whatever the record holds beyond what the lookup reads, where it differs from a new
// formation's, so that reading the text back restores it.
void write_spares(const Formation &f, std::string &out) {
  // The reader builds its formation with the same constructor and counts, so whatever equals this
  // one need not be written. That relies on the constructor giving the same values each time.
  const Formation fresh(f.NoXreg, f.NoYreg);
  std::string spares;
  for (int axis = 0; axis < 2; ++axis) {
    const float *const reg = axis == 0 ? f.Xreg : f.Yreg;
    const float *const fresh_reg = axis == 0 ? fresh.Xreg : fresh.Yreg;
    // Starts at the first unused value: with 3 columns i begins at 3, printed as "spare column 4".
    for (unsigned i = axis == 0 ? f.NoXreg : f.NoYreg; i < static_cast<unsigned>(kFormationGrid);
         ++i) {
      if (!same_bits(reg[i], fresh_reg[i])) {
        spares += std::string("spare ") + kAxisName[axis] + " " + std::to_string(i + 1) + " " +
                  number_text(reg[i]) + "\n";
      }
    }
  }
  for (int p = 0; p < kFormationPlayers; ++p) {
    const bool table = has_table(p, f.PForm[p].flag);
    for (unsigned i = 0; i < static_cast<unsigned>(kFormationGrid); ++i) {
      for (unsigned j = 0; j < static_cast<unsigned>(kFormationGrid); ++j) {
        const Vector &v = f.PForm[p].PPos[i][j];
        // Places inside a table are already printed by write_table, and CheckSpares would refuse
        // them here. For a player without a table every place is compared.
        if ((table && i < f.NoXreg && j < f.NoYreg) || same_bits(v, fresh.PForm[p].PPos[i][j]))
          continue;
        spares += "spare " + node_name(p, i, j) + " " + place_text(v) + "\n";
      }
    }
  }
  if (!spares.empty()) out += "\n# Stored in the record, not used by the lookup.\n" + spares;
}

}  // namespace

bool ReadFormationText(std::string_view text, Formation &formation, FormationTextError &error) {
  return TextReader(error).Read(text, formation);
}

bool WriteFormationText(const Formation &formation, std::string &text, std::string &error) {
  const Formation &f = formation;
  // The grid must pass before anything else, since the loops further down use these counts as
  // array bounds. When both axes are at fault, the columns are reported.
  for (const std::string &fault :
       {grid_fault(0, f.NoXreg, f.Xreg), grid_fault(1, f.NoYreg, f.Yreg)}) {
    if (!fault.empty()) {
      error = fault;
      return false;
    }
  }
  if (const std::string where = find_nan(f); !where.empty()) {
    error = where + " is not a number, which has no exact text form";
    return false;
  }

  std::string out =
      "# Where each player stands for the ball on each node of the grid. A table has one\n"
      "# line per grid column (ball x), one place (x, y) per grid row (ball y).\n";
  for (int axis = 0; axis < 2; ++axis) {
    out += kAxisNames[axis];
    const float *const reg = axis == 0 ? f.Xreg : f.Yreg;
    const unsigned count = axis == 0 ? f.NoXreg : f.NoYreg;
    std::for_each(reg, reg + count, [&out](float r) { out += " " + number_text(r); });
    out += "\n";
  }
  for (int p = 0; p < kFormationPlayers; ++p) {
    const PlayerForm &form = f.PForm[p];
    out += "\nplayer " + std::to_string(p + 1) + " " + mode_text(form.flag) + "\n";
    if (has_table(p, form.flag)) write_table(f, form, out);
  }
  // Comes after the players because a spare line closes the table being read.
  write_spares(f, out);
  // text is replaced on success only; on failure just error is set.
  text = std::move(out);
  return true;
}
