// Formations: the default grid, the position lookup in every player mode, and the .frm
// record on disk (its byte layout, the round trip and the files that are refused).
#include "team/formation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/error_capture.h"
#include "support/temp_dir.h"

// Failures show positions as (x, y).
static void PrintTo(const Vector &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ")"; }

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Vector Parking(int p) { return Vector(5.0f * p - 40, -37); }

// Compares the representation, not the value: a NaN matches a NaN with the same bits, while 0 and
// -0 differ. With == both answers would be the other way round.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field, bit for bit (so NaNs and signed zeros compare too).
void ExpectSameFormation(const Formation &actual, const Formation &expected) {
  EXPECT_EQ(actual.NoXreg, expected.NoXreg);
  EXPECT_EQ(actual.NoYreg, expected.NoYreg);
  // The loop runs to the table size, not to the counts in use, so coordinates beyond the grid must
  // match as well. Loading has to keep them, and a refused load must leave them alone.
  for (int k = 0; k < kFormationGrid; ++k) {
    EXPECT_TRUE(SameBits(actual.Xreg[k], expected.Xreg[k])) << "Xreg[" << k << "]";
    EXPECT_TRUE(SameBits(actual.Yreg[k], expected.Yreg[k])) << "Yreg[" << k << "]";
  }
  for (int p = 0; p < kFormationPlayers; ++p) {
    EXPECT_EQ(actual.PForm[p].flag, expected.PForm[p].flag) << "player " << p;
    for (int i = 0; i < kFormationGrid; ++i) {
      for (int j = 0; j < kFormationGrid; ++j) {
        const Vector a = actual.PForm[p].PPos[i][j];
        const Vector e = expected.PForm[p].PPos[i][j];
        EXPECT_TRUE(SameBits(a.x, e.x) && SameBits(a.y, e.y))
            << "player " << p << " PPos[" << i << "][" << j << "]: " << testing::PrintToString(a)
            << " instead of " << testing::PrintToString(e);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Lookup

// A 3 x 3 grid (x at -40, 0, 40; y at -30, -10, 20, so the upper row lies across the long
// axis) with uneven node values, so that a swapped corner or weight shows.
class LookupTest : public testing::Test {
 protected:
  // Indexed [column][row]: the first index follows the ball's x through Xreg, the second its y
  // through Yreg. A ball at (-40, 20) is node [0][2] and gives (-26, 12).
  static constexpr Vector kTable[3][3] = {
      {{-30, -20}, {-28, -8}, {-26, 12}},
      {{-10, -22}, {-6, -6}, {-4, 10}},
      {{10, -18}, {14, -4}, {20, 16}},
  };
  // For the symmetric player: the upper row's y (99) must never show.
  static constexpr Vector kSymmetricTable[3][3] = {
      {{-35, -25}, {-33, -9}, {-31, 99}},
      {{-15, -27}, {-11, -7}, {-9, 99}},
      {{5, -23}, {9, -5}, {15, 99}},
  };

  // Gives each flag a player to look up: 1 reads the table, 2 is symmetric about the long axis, 3
  // mirrors the previous player, 0 is parked, and 7 and -1 stand for flags without a meaning.
  // Players 5, 9 and 10 are left as the constructor made them, so they stay parked.
  void SetUp() override {
    f_.NoXreg = 3;
    f_.NoYreg = 3;
    const float xs[] = {-40, 0, 40};
    const float ys[] = {-30, -10, 20};
    std::copy(std::begin(xs), std::end(xs), f_.Xreg);
    std::copy(std::begin(ys), std::end(ys), f_.Yreg);
    Fill(1, kTable, 1);
    Fill(0, kTable, 3);  // a mirror with no previous player
    Fill(2, kTable, 3);  // ignored: mirrors player 1
    Fill(3, kTable, 3);  // ignored: mirrors player 2, itself a mirror
    Fill(4, kSymmetricTable, 2);
    Fill(6, kTable, 7);
    Fill(7, kTable, 0);
    Fill(8, kTable, -1);
  }

  // The reference to a 3 x 3 array makes the compiler reject a table of another size, which the
  // fixed loop bounds rely on.
  void Fill(int p, const Vector (&table)[3][3], int flag) {
    // Player 2 and 3 hold a shifted copy, so reading their own table shows.
    const Vector shift = (p == 2 || p == 3) ? Vector(1000, 1000) : Vector(0, 0);
    // Only the nine nodes of the grid in use are written; the others keep the parking place, so a
    // lookup that strays outside the grid gives a visibly wrong position.
    for (unsigned i = 0; i < 3; ++i) {
      for (unsigned j = 0; j < 3; ++j) f_.PForm[p].Set(i, j, table[i][j] + shift);
    }
    f_.PForm[p].SetFlag(flag);
  }

  Formation f_{3, 3};
};

// On a node one corner has weight 1 and the others 0, so the table value must come back without a
// tolerance. Player 3 passes through two mirrors: y is negated on the way in and on the way out,
// twice each, and ends unchanged.
TEST_F(LookupTest, BallOnAGridNodeGivesThatNodeExactly) {
  for (const int p : {1, 0, 6, 8, 3}) {  // plain tables, read directly or through two mirrors
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(f_.GetPPos(p, f_.Xreg[i], f_.Yreg[j]), kTable[i][j])
            << "player " << p << " node " << i << "," << j;
      }
    }
  }
  // The row at y 20 is left out because a symmetric player answers a ball above the axis from the
  // rows below it, so the 99 stored there is not a possible result.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {  // the symmetric player's rows at or below the axis
      EXPECT_EQ(f_.GetPPos(4, f_.Xreg[i], f_.Yreg[j]), kSymmetricTable[i][j])
          << "node " << i << "," << j;
    }
  }
}

// Expected places are worked out by hand. For player 1 and the ball at (-30, -15), tx = 10/40 =
// .25 and ty = 15/20 = .75. Along x the lower row gives (-25, -20.5) and the upper one (-22.5,
// -7.5); three quarters of the way between them lies (-23.125, -10.75).
TEST_F(LookupTest, PositionsBetweenAndBeyondTheNodes) {
  struct Case {
    int p;
    Vector ball;
    Vector place;
    const char *what;
  };
  // In the cell across the axis the upper edge counts as y 0 for both ball and place, but keeps
  // its x. For player 4 and the ball at (-30, -5) the edges are (-27.5, -8.5) and (-25.5, 0), and
  // ty = 5/10 gives (-26.5, -4.25). Mirroring comes before clamping: ball (0, 30) becomes (0,
  // -30), a node, whereas clamping to 20 first would give (-13, 17).
  const Case cases[] = {
      // Plain table.
      {1, {-30, -15}, {-23.125f, -10.75f}, "lower left cell, tx .25 ty .75"},
      {1, {10, 8}, {0.8f, 4.7f}, "upper right cell, tx .25 ty .6"},
      {1, {0, -20}, {-8, -14}, "on the inner column line"},
      {1, {-60, -40}, {-30, -20}, "behind the goal line and the touch line: corner node"},
      {1, {60, 25}, {20, 16}, "beyond the far corner"},
      {1, {-30, 50}, {-20.5f, 11.5f}, "outside the touch line: on the border"},
      {1, {100, -5}, {15, -2.0f / 3}, "beyond the far goal line: on the border"},
      // Symmetric about the long axis.
      {4, {-30, -20}, {-28.75f, -17}, "below the cell across the axis"},
      {4, {-30, -25}, {-29.375f, -21.25f}, "lower cell, tx .25 ty .25"},
      {4, {-30, 25}, {-29.375f, 21.25f}, "mirror of the ball at y -25"},
      {4, {-30, 20}, {-28.75f, 17}, "mirror of the ball at y -20"},
      {4, {-30, -5}, {-26.5f, -4.25f}, "cell across the axis: upper edge pulled to y 0"},
      {4, {-30, 0}, {-25.5f, 0}, "ball on the axis: player on the axis"},
      {4, {-30, 5}, {-26.5f, 4.25f}, "mirror of the ball at y -5"},
      {4, {0, 30}, {-15, 27}, "mirror of the node below, through the clamp"},
      // Mirror of the previous player.
      {2, {-30, 15}, {-23.125f, 10.75f}, "mirror of player 1 for the ball at y -15"},
      {2, {10, -8}, {0.8f, -4.7f}, "mirror of player 1 for the ball at y 8"},
      {3, {10, 8}, {0.8f, 4.7f}, "mirror of a mirror: player 1 itself"},
      {0, {-30, -15}, {-23.125f, -10.75f}, "mirror at index 0: a plain table"},
      // Other flags.
      {6, {10, 8}, {0.8f, 4.7f}, "unknown flag 7: a plain table"},
      {8, {-30, -15}, {-23.125f, -10.75f}, "unknown flag -1: a plain table"},
      {7, {10, 8}, {-5, -37}, "not defined: parked, whatever its table"},
      {7, {-60, 40}, {-5, -37}, "not defined, ball off the field"},
      {10, {0, 0}, {10, -37}, "not defined by default: the last parking place"},
  };
  for (const Case &c : cases) {
    const Vector place = f_.GetPPos(c.p, c.ball.x, c.ball.y);
    // Weights such as .6 have no exact binary form, so interpolated places are compared within a
    // tolerance.
    EXPECT_NEAR(place.x, c.place.x, 1e-4) << c.what;
    EXPECT_NEAR(place.y, c.place.y, 1e-4) << c.what;
  }
  // Checked without tolerance, since balls just above and just below the axis take mirrored
  // places, and the two halves meet only if the place for y 0 has y 0.
  EXPECT_EQ(f_.GetPPos(4, -30, 0).y, 0.0f) << "exactly on the axis";
}

// A symmetric player on a grid that does not reach below the axis: every ball is clamped
// onto the lowest row, which stands as the table gives it.
TEST(FormationLookup, SymmetricPlayerOnAGridNotReachingBelowTheAxis) {
  // The lowest row is tried on the axis and above it. In both cases no cell crosses the axis, so
  // the pull to y 0 must not happen: a ball at y 0 gives the stored y 3, not 0.
  for (const float lowest : {0.0f, 5.0f}) {
    Formation f(2, 3);
    const float ys[] = {lowest, 10, 20};
    std::copy(std::begin(ys), std::end(ys), f.Yreg);
    f.PForm[4].SetFlag(2);
    // Only the lowest row gets places of its own. The rows above still hold the parking place, so
    // mixing any of them in would change the result.
    f.PForm[4].Set(0, 0, Vector(-20, 3));
    f.PForm[4].Set(1, 0, Vector(10, 7));
    for (const float y : {-5.0f, 0.0f, 5.0f, 30.0f}) {
      // A ball at y 5 is looked up at -5, clamped to the lowest row, and the place found there,
      // (-20, 3), is returned as (-20, -3).
      const float side = y > 0 ? -1 : 1;  // a ball above the axis mirrors the place
      EXPECT_EQ(f.GetPPos(4, -52.5f, y), Vector(-20, 3 * side))
          << "lowest row " << lowest << ", ball y " << y;
      // Default columns for a count of 2 are -52.5 and 52.5, so x 0 lies halfway: (-20 + 10) / 2 =
      // -5 and (3 + 7) / 2 = 5.
      const Vector between = f.GetPPos(4, 0, y);
      EXPECT_EQ(between.x, -5) << lowest << " " << y;
      EXPECT_EQ(between.y, 5 * side) << lowest << " " << y;
    }
  }
}

TEST(FormationLookup, PlayerOutsideTheTeamIsReportedAndAnsweredWithTheOrigin) {
  const Formation f(4, 4);
  // Both sides of the valid range 0 to 10, with 11 as the first index past it.
  for (const int p : {-1, 11, 1000}) {
    // A new capture for each index, so the list must hold exactly one report, the one for this
    // call.
    ErrorCapture errors;
    EXPECT_EQ(f.GetPPos(p, 0, 0), Vector(0, 0)) << p;
    EXPECT_EQ(errors.reports(),
              Reports{"Formation::GetPPos: no player with index " + std::to_string(p)});
  }
}

// On a full 5 x 5 grid a cell index past the grid would index past the table, which the
// sanitizers catch.
TEST(FormationLookup, NonFiniteBallStaysInsideTheGrid) {
  // The grid fills the whole table here. On a smaller one, an index one too high would still land
  // inside the array and read a spare node unnoticed.
  const auto f = std::make_unique<Formation>(5, 5);
  for (int p = 0; p < kFormationPlayers; ++p) {
    for (unsigned i = 0; i < 5; ++i) {
      // Every node differs: player 8 has (48, -8) at node (4, 0) and (8, 4) at node (0, 4), so a
      // wrong corner shows.
      for (unsigned j = 0; j < 5; ++j) f->PForm[p].Set(i, j, Vector(10.0f * i + p, 3.0f * j - p));
    }
  }
  // The three players cover the three ways to a table: read directly, symmetric, and a mirror
  // whose previous player is itself symmetric.
  f->PForm[8].SetFlag(1);
  f->PForm[9].SetFlag(2);
  f->PForm[10].SetFlag(3);
  for (const int p : {8, 9, 10}) {
    // Every comparison with a NaN is false, so a NaN ball can slip past a clamp or a cell search
    // built on comparisons. A single NaN coordinate must spoil both coordinates of the place,
    // because each weight enters x and y alike.
    for (const Vector ball : {Vector(kNaN, 0), Vector(0, kNaN), Vector(kNaN, kNaN)}) {
      const Vector place = f->GetPPos(p, ball.x, ball.y);
      EXPECT_TRUE(std::isnan(place.x) && std::isnan(place.y)) << p;
    }
  }
  // Infinities do compare, so they clamp like any ball beyond the border and must give the corner
  // itself rather than a NaN from inf arithmetic.
  EXPECT_EQ(f->GetPPos(8, kInf, -kInf), Vector(40 + 8, 0 - 8)) << "corner node (4, 0)";
  EXPECT_EQ(f->GetPPos(8, -kInf, kInf), Vector(0 + 8, 12 - 8)) << "corner node (0, 4)";
  EXPECT_EQ(f->GetPPos(7, kNaN, kNaN), Parking(7)) << "a parked player ignores the ball";
}

// ---------------------------------------------------------------------------------------
// Construction

TEST(FormationDefault, EvenGridOverTheFieldWithEveryPlayerParked) {
  struct Case {
    unsigned no_x, no_y;
    unsigned columns, rows;
    float xreg[kFormationGrid];
    float yreg[kFormationGrid];
  };
  // Coordinates are spread evenly from border to border: five columns over 105 give a step of
  // 26.25. Entries past the count are 0.
  const Case cases[] = {
      // The inner rows carry the rounding of the step 68/3 added up in single precision.
      {4, 4, 4, 4, {-52.5f, -17.5f, 17.5f, 52.5f, 0}, {-34, -11.333334f, 11.333332f, 34, 0}},
      {1, 9, 2, 5, {-52.5f, 52.5f, 0, 0, 0}, {-34, -17, 0, 17, 34}},
      {0, 2, 2, 2, {-52.5f, 52.5f, 0, 0, 0}, {-34, 34, 0, 0, 0}},
      {5, 3, 5, 3, {-52.5f, -26.25f, 0, 26.25f, 52.5f}, {-34, 0, 34, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "Formation(" << c.no_x << ", " << c.no_y << ")");
    const Formation f(c.no_x, c.no_y);
    EXPECT_EQ(f.NoXreg, c.columns);
    EXPECT_EQ(f.NoYreg, c.rows);
    // Vectors are built because == on plain arrays compares addresses; this way the unused entries
    // are compared too, and a failure prints all five.
    EXPECT_EQ(std::vector<float>(std::begin(f.Xreg), std::end(f.Xreg)),
              std::vector<float>(std::begin(c.xreg), std::end(c.xreg)));
    EXPECT_EQ(std::vector<float>(std::begin(f.Yreg), std::end(f.Yreg)),
              std::vector<float>(std::begin(c.yreg), std::end(c.yreg)));
    // The parking place fills all 25 nodes, not just those of the grid, so raising the counts
    // later exposes no undefined positions.
    for (int p = 0; p < kFormationPlayers; ++p) {
      EXPECT_EQ(f.PForm[p].GetFlag(), 0);
      for (unsigned i = 0; i < kFormationGrid; ++i) {
        for (unsigned j = 0; j < kFormationGrid; ++j) {
          EXPECT_EQ(f.PForm[p].Get(i, j), Parking(p)) << p << " " << i << "," << j;
        }
      }
      EXPECT_EQ(f.GetPPos(p, 20, -10), Parking(p));
    }
  }
}

// On its own a PlayerForm starts at (0, 0); it is the Formation constructor that writes the
// parking places tested above.
TEST(PlayerFormTest, StartsAtTheOriginAndRefusesNodesOutsideTheTable) {
  PlayerForm form;
  EXPECT_EQ(form.GetFlag(), 0);
  for (unsigned i = 0; i < kFormationGrid; ++i) {
    for (unsigned j = 0; j < kFormationGrid; ++j) EXPECT_EQ(form.Get(i, j), Vector(0, 0));
  }
  form.Set(4, 1, Vector(3, -2));
  form.SetFlag(2);
  EXPECT_EQ(form.Get(4, 1), Vector(3, -2));
  EXPECT_EQ(form.PPos[4][1], Vector(3, -2));
  EXPECT_EQ(form.GetFlag(), 2);

  ErrorCapture errors;
  // Both indices need their own check. In the flat layout node (0, 5) would be the same memory as
  // (1, 0), so an unchecked write there would quietly move another node.
  form.Set(5, 0, Vector(9, 9));
  form.Set(0, 5, Vector(9, 9));
  EXPECT_EQ(form.Get(1, 7), Vector(0, 0));
  EXPECT_EQ(errors.reports(),
            (Reports{"PlayerForm::Set: no grid node (5, 0)", "PlayerForm::Set: no grid node (0, 5)",
                     "PlayerForm::Get: no grid node (1, 7)"}));
  // The refused calls must have changed nothing: of the 25 nodes only (4, 1) differs from the
  // origin.
  for (unsigned i = 0; i < kFormationGrid; ++i) {
    for (unsigned j = 0; j < kFormationGrid; ++j) {
      EXPECT_EQ(form.Get(i, j), i == 4 && j == 1 ? Vector(3, -2) : Vector(0, 0)) << i << "," << j;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The .frm file

using Record = std::vector<unsigned char>;

// ToBytes fills a buffer the caller provides, which must hold kFormationFileSize bytes. It also
// writes grids that loading refuses, which the refusal test depends on.
Record BytesOf(const Formation &f) {
  unsigned char bytes[kFormationFileSize];
  f.ToBytes(bytes);
  return Record(std::begin(bytes), std::end(bytes));
}

// Puts the value together from single bytes, so the result does not depend on the byte order of
// the machine running the test. Each byte is widened before its shift; the caller keeps offset + 3
// inside the record.
std::uint32_t U32At(const Record &bytes, std::size_t offset) {
  return std::uint32_t{bytes[offset]} | std::uint32_t{bytes[offset + 1]} << 8 |
         std::uint32_t{bytes[offset + 2]} << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

float F32At(const Record &bytes, std::size_t offset) {
  const std::uint32_t bits = U32At(bytes, offset);
  float v;
  // Copies the bits, as a cast from integer to float would convert the number instead.
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A formation with a different value in every field, unused ones included.
Formation Distinctive() {
  // The counts are set by hand to 4 x 3, which leaves Xreg[4], Yreg[3] and Yreg[4] unused. Those
  // hold values that would break the increasing order if they counted.
  Formation f(2, 2);
  f.NoXreg = 4;
  f.NoYreg = 3;
  const float xs[] = {-50, -10, 20, 45, 99.5f};
  const float ys[] = {-30, 0, 30, -7.25f, 1e6f};
  std::copy(std::begin(xs), std::end(xs), f.Xreg);
  std::copy(std::begin(ys), std::end(ys), f.Yreg);
  for (int p = 0; p < kFormationPlayers; ++p) {
    for (unsigned i = 0; i < kFormationGrid; ++i) {
      for (unsigned j = 0; j < kFormationGrid; ++j) {
        // Every x in the formation is unique and exact in single precision: player 1, node (2, 3)
        // holds (123.25, -2.375). A swapped index therefore cannot go unnoticed.
        f.PForm[p].Set(i, j, Vector(100.0f * p + 10 * i + j + 0.25f, -(p + 0.5f * i + 0.125f * j)));
      }
    }
    // Flags run from -3 to 7, so negative and unnamed ones are stored too; index 6 gets flag 3, a
    // mirror.
    f.PForm[p].SetFlag(p - 3);
  }
  return f;
}

class FormationFileTest : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a directory.
  void SetUp() override { ASSERT_TRUE(directory_.made()); }

  std::string Path(const std::string &name) const { return directory_ / name; }

  std::string Write(const std::string &name, const Record &bytes) const {
    const std::string path = Path(name);
    // The stream is a temporary, destroyed at the end of the statement, so the bytes are on file
    // before the path is returned for loading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    return path;
  }

  static Record Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte as it is; istream_iterator would skip those that
    // look like white space.
    return Record(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  const TempDir directory_{"quorvex-formation"};
};

TEST_F(FormationFileTest, SavedFormationLoadsBackUnchanged) {
  const Formation saved = Distinctive();
  const std::string path = Write("round.frm", Record(3000, 0x5A));  // longer: truncated
  ASSERT_EQ(saved.Save(path.c_str()), 0);
  EXPECT_EQ(Read(path), BytesOf(saved));

  // Starts with other counts than the saved 4 x 3, so a count that is not loaded shows.
  Formation loaded(5, 5);
  ASSERT_EQ(loaded.Load(path.c_str()), 0);
  ExpectSameFormation(loaded, saved);
}

TEST_F(FormationFileTest, RecordHasTheDocumentedLittleEndianLayout) {
  const Formation f = Distinctive();
  const Record bytes = BytesOf(f);
  // 2292 = 8 for the two counts + 40 for the coordinates + 11 players of 204 bytes each.
  ASSERT_EQ(bytes.size(), 2292u);

  EXPECT_EQ(U32At(bytes, 0), 4u);
  EXPECT_EQ(U32At(bytes, 4), 3u);
  EXPECT_EQ(Record(bytes.begin() + 8, bytes.begin() + 12), (Record{0x00, 0x00, 0x48, 0xC2}))
      << "Xreg[0] = -50 as a little-endian IEEE single";
  for (int k = 0; k < kFormationGrid; ++k) {
    EXPECT_EQ(F32At(bytes, 8 + 4 * k), f.Xreg[k]) << k;
    EXPECT_EQ(F32At(bytes, 28 + 4 * k), f.Yreg[k]) << k;
  }
  for (const int p : {0, 1, 10}) {
    // A player's entry is 25 places of 8 bytes and then the flag, 204 in all. Node (2, 3) of
    // player 1 starts at 48 + 204 + 8 * 13 = 356, with 123.25 there and -2.375 at 360.
    const std::size_t entry = 48 + 204 * p;
    for (const auto &[i, j] : {std::pair{0, 0}, std::pair{2, 3}, std::pair{4, 4}}) {
      const Vector pos = f.PForm[p].PPos[i][j];
      EXPECT_EQ(F32At(bytes, entry + 8 * (5 * i + j)), pos.x) << p << " " << i << "," << j;
      EXPECT_EQ(F32At(bytes, entry + 8 * (5 * i + j) + 4), pos.y) << p << " " << i << "," << j;
    }
    EXPECT_EQ(static_cast<std::int32_t>(U32At(bytes, entry + 200)), p - 3) << p;
  }
  EXPECT_EQ(Record(bytes.begin() + 48 + 204 + 200, bytes.begin() + 48 + 204 + 204),
            (Record{0xFE, 0xFF, 0xFF, 0xFF}))
      << "PForm[1].flag = -2";
  EXPECT_EQ(U32At(bytes, 2288), 7u) << "PForm[10].flag ends the record";
}

TEST_F(FormationFileTest, OnlyTheFirstRecordLengthCounts) {
  const Formation source = Distinctive();
  const Record record = BytesOf(source);

  Record longer = record;
  longer.insert(longer.end(), 8, 0xAB);
  Formation loaded(4, 4);
  ASSERT_EQ(loaded.Load(Write("long.frm", longer).c_str()), 0);
  ExpectSameFormation(loaded, source);

  // One byte short is refused like an empty file, and the target keeps its former content: nothing
  // may be stored before the whole record has been read.
  for (const std::size_t size : {std::size_t{2291}, std::size_t{0}}) {
    Formation target(4, 4);
    const Formation before = target;
    const std::string path = Write("short.frm", Record(record.begin(), record.begin() + size));
    EXPECT_EQ(target.Load(path.c_str()), -1) << size;
    ExpectSameFormation(target, before);
  }
}

TEST_F(FormationFileTest, GridsTheLookupCannotUseAreRefused) {
  struct Case {
    std::function<void(Formation &)> change;
    bool accepted;
    const char *what;
  };
  // Each change is applied to Distinctive(), whose used part is columns -50, -10, 20, 45 and rows
  // -30, 0, 30. Places are checked whatever the flag: index 6 is a mirror, so its own table is not
  // looked up, yet a NaN at its node (3, 2) is refused.
  const Case cases[] = {
      {[](Formation &f) { f.NoXreg = 1; }, false, "one column"},
      {[](Formation &f) { f.NoXreg = 6; }, false, "six columns"},
      {[](Formation &f) { f.NoYreg = 1; }, false, "one row"},
      {[](Formation &f) { f.NoYreg = 6; }, false, "six rows"},
      {[](Formation &f) { f.NoXreg = 0xFFFFFFFFu; }, false, "a huge count"},
      {[](Formation &f) { f.Xreg[2] = f.Xreg[1]; }, false, "two equal columns"},
      {[](Formation &f) { f.Yreg[1] = -40; }, false, "a decreasing row"},
      {[](Formation &f) { f.Xreg[0] = kNaN; }, false, "a NaN column"},
      {[](Formation &f) { f.Yreg[2] = kInf; }, false, "an infinite row"},
      {[](Formation &f) { f.Xreg[4] = kNaN; }, true, "a NaN in an unused column"},
      {[](Formation &f) { f.Yreg[3] = -kInf; }, true, "an unused row out of order"},
      {[](Formation &f) { f.Xreg[0] = -3e38f; }, false, "a column beyond any field"},
      {[](Formation &f) { f.PForm[6].Set(3, 2, Vector(kNaN, 0)); }, false, "a NaN place"},
      {[](Formation &f) { f.PForm[0].Set(0, 0, Vector(0, -kInf)); }, false, "an infinite place"},
      {[](Formation &f) { f.PForm[10].Set(1, 1, Vector(3e38f, 3e38f)); }, false,
       "a place beyond any field"},
      {[](Formation &f) { f.PForm[2].Set(4, 0, Vector(kNaN, kNaN)); }, true,
       "a NaN place in an unused column"},
      {[](Formation &f) { f.PForm[2].Set(0, 3, Vector(kInf, 0)); }, true,
       "an infinite place in an unused row"},
      {[](Formation &f) {
         f.NoXreg = f.NoYreg = 5;
         // With five rows in use the values -7.25 and 1e6 would count, so they are replaced to
         // keep the order; column 99.5 already follows 45.
         f.Yreg[3] = 40;
         f.Yreg[4] = 50;
       },
       true, "five by five"},
      {[](Formation &f) {
         f.NoXreg = f.NoYreg = 2;
         f.Xreg[2] = -99;
       },
       true, "two by two, the unused coordinates anyhow"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Formation source = Distinctive();
    c.change(source);
    const Record record = BytesOf(source);
    const std::string path = Write("grid.frm", record);

    Formation target(4, 4);
    const Formation before = target;
    EXPECT_EQ(target.Load(path.c_str()), c.accepted ? 0 : -1);
    ExpectSameFormation(target, c.accepted ? source : before);

    // The same record goes straight to FromBytes, which must reach the same verdict and, on
    // refusal, leave its formation untouched too.
    Formation direct(4, 4);
    unsigned char bytes[kFormationFileSize];
    std::copy(record.begin(), record.end(), bytes);
    EXPECT_EQ(direct.FromBytes(bytes), c.accepted);
    ExpectSameFormation(direct, c.accepted ? source : before);
  }
}

TEST_F(FormationFileTest, FilesThatCannotBeOpenedOrWrittenFail) {
  Formation target(4, 4);
  const Formation before = target;
  EXPECT_EQ(target.Load(Path("absent.frm").c_str()), -1);
  // On Linux a directory can be opened for reading, and the failure comes with the first read, so
  // Load has to look at more than the open.
  EXPECT_EQ(target.Load(directory_.path().c_str()), -1) << "a directory reads nothing";
  ExpectSameFormation(target, before);

  const Formation f = Distinctive();
  EXPECT_EQ(f.Save(Path("no/such/directory.frm").c_str()), -1);
  EXPECT_EQ(f.Save(directory_.path().c_str()), -1) << "a directory";
  // Every write to this device fails with "no space left", though opening it succeeds. A record
  // this small can sit in the stream's buffer until closing, so the result of closing must count.
  EXPECT_EQ(f.Save("/dev/full"), -1) << "the block cannot be flushed on closing";
}

}  // namespace
