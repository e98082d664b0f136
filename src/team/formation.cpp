#include "team/formation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

#include "foundation/diagnostics.h"
#include "foundation/field_geometry.h"

namespace {

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4,
              "the .frm record stores IEEE 754 single-precision floats");

constexpr int kGridHeaderSize = 4 + 4 + 2 * kFormationGrid * 4;           // counts, Xreg, Yreg
constexpr int kPlayerFormSize = kFormationGrid * kFormationGrid * 8 + 4;  // PPos, flag
static_assert(kFormationFileSize == kGridHeaderSize + kFormationPlayers * kPlayerFormSize,
              "the .frm record is the grid followed by one entry per player");

constexpr unsigned kMinGrid = 2;
constexpr unsigned kMaxGrid = kFormationGrid;

// The record is written and read field by field in a fixed byte order, so the file's
// layout never depends on the compiler's struct padding or the host's endianness.
class ByteWriter {
 public:
  explicit ByteWriter(unsigned char *out) : out_(out) {}

  void U32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) *out_++ = static_cast<unsigned char>(v >> shift);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
  }
  void Vec(const Vector &v) {
    F32(v.x);
    F32(v.y);
  }

 private:
  unsigned char *out_;
};

class ByteReader {
 public:
  explicit ByteReader(const unsigned char *in) : in_(in) {}

  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) v |= std::uint32_t{*in_++} << shift;
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    const std::uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  Vector Vec() {
    const float x = F32();
    return Vector(x, F32());
  }

 private:
  const unsigned char *in_;
};

// The first `count` coordinates run from `first` to `last` in equal steps; the step is
// accumulated in single precision, so inner lines carry the sum's rounding.
void even_grid(float (&reg)[kFormationGrid], unsigned count, float first, float last) {
  reg[0] = first;
  reg[count - 1] = last;
  const float step = (last - first) / static_cast<float>(count - 1);
  for (unsigned i = 1; i + 1 < count; ++i) reg[i] = reg[i - 1] + step;
}

// Far beyond any field, yet small enough that no difference or weighted sum of such numbers
// leaves the floats. NaN is out of reach too.
constexpr float kFormationReach = 1e4f;
bool within_reach(float v) { return std::fabs(v) <= kFormationReach; }

// What the lookup relies on: 2..5 used coordinates, within reach and strictly increasing
// (so no cell has zero or negative width).
bool usable_grid(unsigned count, const float (&reg)[kFormationGrid]) {
  if (count < kMinGrid || count > kMaxGrid) return false;
  const float *const end = reg + count;
  return std::all_of(reg, end, within_reach) &&
         std::adjacent_find(reg, end, [](float a, float b) { return !(a < b); }) == end;
}

// Every place of the used cells within reach, so that every lookup gives a place.
bool usable_places(const PlayerForm &form, unsigned no_x, unsigned no_y) {
  for (unsigned i = 0; i < no_x; ++i) {
    const Vector *const column = form.PPos[i];
    if (!std::all_of(column, column + no_y,
                     [](const Vector &v) { return within_reach(v.x) && within_reach(v.y); }))
      return false;
  }
  return true;
}

// A player without a place waits in a row beyond the touch line, 5 m from the next.
Vector parking_place(int p) { return Vector(5.0f * p - 40, -37); }

Vector mirrored(const Vector &v) { return Vector(v.x, -v.y); }

void clamp_into(float &v, float lo, float hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
}

// The cell [reg[i], reg[i+1]] holding v, a value on an inner line belonging to the cell
// below it. Only the inner lines are searched: whatever fails them (a NaN among others)
// lands in the last cell, so the index never leaves the grid.
unsigned find_cell(float v, const float (&reg)[kFormationGrid], unsigned count) {
  const float *const inner_end = reg + count - 1;
  return static_cast<unsigned>(
      std::find_if(reg + 1, inner_end, [v](float line) { return v <= line; }) - (reg + 1));
}

// Bilinear interpolation over the player's table, with the ball clamped into the grid.
Vector interpolate(const Formation &f, const PlayerForm &form, float x, float y) {
  // The counts are public; a lookup must not index past the stored table whatever they say.
  const unsigned nx = std::clamp(f.NoXreg, kMinGrid, kMaxGrid);
  const unsigned ny = std::clamp(f.NoYreg, kMinGrid, kMaxGrid);
  clamp_into(x, f.Xreg[0], f.Xreg[nx - 1]);
  clamp_into(y, f.Yreg[0], f.Yreg[ny - 1]);
  const unsigned ix = find_cell(x, f.Xreg, nx);
  const unsigned iy = find_cell(y, f.Yreg, ny);

  const float tx = (x - f.Xreg[ix]) / (f.Xreg[ix + 1] - f.Xreg[ix]);
  const Vector p00 = form.PPos[ix][iy];
  const Vector p10 = form.PPos[ix + 1][iy];
  Vector p11 = form.PPos[ix + 1][iy + 1];
  Vector p01 = form.PPos[ix][iy + 1];
  float ty;
  if (form.flag == 2 && f.Yreg[iy + 1] > 0) {
    // The cell straddles the long axis: its upper edge moves to y = 0, where a symmetric
    // player stands on the axis. A grid starting on the axis leaves the cell no height;
    // the ball (clamped onto the axis) is then on its lower edge.
    const float height = 0 - f.Yreg[iy];
    ty = height != 0 ? (y - f.Yreg[iy]) / height : 0;
    p11.y = 0;
    p01.y = 0;
  } else {
    ty = (y - f.Yreg[iy]) / (f.Yreg[iy + 1] - f.Yreg[iy]);
  }
  return (1 - tx) * (1 - ty) * p00 + tx * (1 - ty) * p10 + tx * ty * p11 + (1 - tx) * ty * p01;
}

}  // namespace

void PlayerForm::Set(unsigned i, unsigned j, Vector v) {
  if (i >= kFormationGrid || j >= kFormationGrid) {
    my_error("PlayerForm::Set: no grid node (%u, %u)", i, j);
    return;
  }
  PPos[i][j] = v;
}

Vector PlayerForm::Get(unsigned i, unsigned j) const {
  if (i >= kFormationGrid || j >= kFormationGrid) {
    my_error("PlayerForm::Get: no grid node (%u, %u)", i, j);
    return Vector(0, 0);
  }
  return PPos[i][j];
}

Formation::Formation(unsigned NoX, unsigned NoY)
    : NoXreg(std::clamp(NoX, kMinGrid, kMaxGrid)), NoYreg(std::clamp(NoY, kMinGrid, kMaxGrid)) {
  even_grid(Xreg, NoXreg, -kFieldHalfLength, kFieldHalfLength);
  even_grid(Yreg, NoYreg, -kFieldHalfWidth, kFieldHalfWidth);
  for (int p = 0; p < kFormationPlayers; ++p) {
    for (auto &column : PForm[p].PPos) {
      std::fill(std::begin(column), std::end(column), parking_place(p));
    }
    PForm[p].flag = 0;
  }
}

void Formation::ToBytes(unsigned char (&bytes)[kFormationFileSize]) const {
  ByteWriter out(bytes);
  out.U32(NoXreg);
  out.U32(NoYreg);
  for (const float x : Xreg) out.F32(x);
  for (const float y : Yreg) out.F32(y);
  for (const PlayerForm &form : PForm) {
    for (const auto &column : form.PPos) {
      for (const Vector &pos : column) out.Vec(pos);
    }
    out.I32(form.flag);
  }
}

bool Formation::FromBytes(const unsigned char (&bytes)[kFormationFileSize]) {
  ByteReader in(bytes);
  const unsigned no_x = in.U32();
  const unsigned no_y = in.U32();
  float x_reg[kFormationGrid];
  float y_reg[kFormationGrid];
  for (float &x : x_reg) x = in.F32();
  for (float &y : y_reg) y = in.F32();
  // A grid or place the lookup cannot use is refused rather than repaired: a damaged file
  // should stop the player at start-up, not place it somewhere odd all game.
  if (!usable_grid(no_x, x_reg) || !usable_grid(no_y, y_reg)) return false;
  PlayerForm forms[kFormationPlayers];
  for (PlayerForm &form : forms) {
    for (auto &column : form.PPos) {
      for (Vector &pos : column) pos = in.Vec();
    }
    form.flag = in.I32();
  }
  if (!std::all_of(std::begin(forms), std::end(forms), [no_x, no_y](const PlayerForm &form) {
        return usable_places(form, no_x, no_y);
      }))
    return false;

  NoXreg = no_x;
  NoYreg = no_y;
  std::copy(std::begin(x_reg), std::end(x_reg), Xreg);
  std::copy(std::begin(y_reg), std::end(y_reg), Yreg);
  std::copy(std::begin(forms), std::end(forms), PForm);
  return true;
}

int Formation::Save(const char *path) const {
  unsigned char bytes[kFormationFileSize];
  ToBytes(bytes);
  std::FILE *const file = std::fopen(path, "wb");
  if (!file) return -1;
  if (std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes) {
    std::fclose(file);
    return -1;
  }
  // Buffered bytes reach the file only now, so a full disk shows here.
  return std::fclose(file);
}

// Only the first kFormationFileSize bytes are read; a longer file's tail is ignored, a
// shorter one fails. A record with grid counts outside 2..5 or used grid coordinates
// not finite and strictly increasing is refused too. Either way the formation stays as
// it was.
int Formation::Load(const char *path) {
  std::FILE *const file = std::fopen(path, "rb");
  if (!file) return -1;
  unsigned char bytes[kFormationFileSize];
  const std::size_t read = std::fread(bytes, 1, sizeof bytes, file);
  const int closed = std::fclose(file);
  if (read != sizeof bytes || closed != 0) return -1;
  return FromBytes(bytes) ? 0 : -1;
}

Vector Formation::GetPPos(int p, float x, float y) const {
  if (p < 0 || p >= kFormationPlayers) {
    my_error("Formation::GetPPos: no player with index %d", p);
    return Vector(0, 0);
  }
  const PlayerForm &form = PForm[p];
  switch (form.flag) {
    case 0: return parking_place(p);
    case 2:
      if (y > 0) return mirrored(GetPPos(p, x, -y));
      break;
    case 3:
      // The previous player's own flag applies, so chains of mirrors are followed.
      if (p > 0) return mirrored(GetPPos(p - 1, x, -y));
      break;
    default: break;
  }
  return interpolate(*this, form, x, y);
}
