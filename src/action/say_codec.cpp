/*
 * Builds the pieces of a say message from right to left: the caller passes the address where the
 * last character goes, and an encoder returns how many characters it placed from there backwards.
 * Longer records grow out of shorter ones: the trailing fields are written first, the shorter
 * encoder continues in front of them, and the record letter is then overwritten. The returned
 * length is what tells the caller where the text begins. The check character is a byte sum reduced
 * to one letter of an alphabet that is verified at compile time.
 */
#include "action/say_codec.h"

#include <cstring>
#include <numeric>

#include "foundation/number_writers.h"

namespace {

constexpr bool check_alphabet_is_safe() {
  for (int i = 0; i < kSayCheckModulus; ++i) {
    const char c = kSayCheckAlphabet[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter || is_say_record_letter(c)) return false;
    // A repeated letter would let two different remainders give the same check character.
    for (int j = 0; j < i; ++j)
      if (kSayCheckAlphabet[j] == c) return false;
  }
  return true;
}
static_assert(check_alphabet_is_safe(), "the check alphabet must be distinct non-record letters");

// Writes fields right to left, each ending just before the previous one.
class BackWriter {
 public:
  // end is the slot of the last character itself, not one past it; p_ stays on the next free slot,
  // so end_ - p_ is the count written.
  explicit BackWriter(char *end) : end_(end), p_(end) {}

  BackWriter &Number(float value, int precision = kSayPrecision) {
    p_ -= put_float(p_, value, precision);
    return *this;
  }
  BackWriter &Integer(int value) {
    p_ -= put_int(p_, value);
    return *this;
  }
  BackWriter &Char(char c) {
    *p_-- = c;
    return *this;
  }
  BackWriter &Blank() { return Char(' '); }
  // Text another encoder wrote ending at Here().
  BackWriter &Skip(int n) {
    // The characters are already in place, so only the cursor moves; n must be exactly the length
    // the other encoder returned.
    p_ -= n;
    return *this;
  }

  char *Here() const { return p_; }
  int Written() const { return static_cast<int>(end_ - p_); }

 private:
  char *const end_;
  char *p_;
};

// Puts " letter" before the n characters that end at str.
int with_letter(char *str, int n, char letter) {
  return BackWriter(str).Skip(n).Char(letter).Blank().Written();
}

// The record of n characters ending at str gets another letter.
int relabel(char *str, int n, char letter) {
  // The record fills str[1 - n] to str[0] and starts with its blank, so the letter is at str[2 -
  // n]: for n = 17, str[-15]. A shorter n would overwrite a field.
  str[2 - n] = letter;
  return n;
}

}  // namespace

unsigned say_byte_sum(const char *begin, const char *end) {
  // The cast counts bytes above 127 as positive even where char is signed, so the sum does not
  // depend on the platform.
  return std::accumulate(begin, end, 0u,
                         [](unsigned sum, char c) { return sum + static_cast<unsigned char>(c); });
}

char say_check_character(unsigned byte_sum) {
  // With 46 letters, a sum of 100 leaves 8 and gives 'O'.
  return kSayCheckAlphabet[byte_sum % kSayCheckModulus];
}

int code_position(char *str, float x, float y, float pconf, float dist) {
  return BackWriter(str)
      .Number(dist)
      .Blank()
      .Number(pconf)
      .Blank()
      .Number(y)
      .Blank()
      .Number(x)
      .Written();
}

int code_ball_position(char *str, float x, float y, float pconf, float dist) {
  return with_letter(str, code_position(str, x, y, pconf, dist), kSayBall);
}

int code_ball_position(char *str, float x, float y, float pconf, float dist, float dx, float dy,
                       float vconf) {
  BackWriter w(str);
  w.Number(vconf).Blank().Number(dy).Blank().Number(dx).Blank();
  // Here() is read only after the velocity fields are written, so the position record ends right
  // before their leading blank.
  w.Skip(code_ball_position(w.Here(), x, y, pconf, dist));
  return relabel(str, w.Written(), kSayMovingBall);
}

int code_player_position(char *str, float x, float y, float pconf, float dist, char side,
                         Unum num) {
  BackWriter w(str);
  w.Integer(num).Blank().Char(side).Blank();
  w.Skip(code_position(w.Here(), x, y, pconf, dist));
  return with_letter(str, w.Written(), kSayPlayer);
}

int code_player_position(char *str, float x, float y, float pconf, float dist, char side, Unum num,
                         float dx, float dy, float vconf) {
  BackWriter w(str);
  w.Number(vconf).Blank().Number(dy).Blank().Number(dx).Blank();
  w.Skip(code_player_position(w.Here(), x, y, pconf, dist, side, num));
  return relabel(str, w.Written(), kSayMovingPlayer);
}

int code_player_position(char *str, float x, float y, float pconf, float dist, char side, Unum num,
                         float dx, float dy, float vconf, float bang, float bconf, float nang,
                         float nconf) {
  BackWriter w(str);
  w.Number(nconf).Blank().Number(nang, kSayAnglePrecision).Blank();
  w.Number(bconf).Blank().Number(bang, kSayAnglePrecision).Blank();
  // The nested calls label the record C, then D, and the relabelling below makes it E; the fields
  // already written stay untouched.
  w.Skip(code_player_position(w.Here(), x, y, pconf, dist, side, num, dx, dy, vconf));
  return relabel(str, w.Written(), kSayTurnedPlayer);
}

int code_header(char *str, int stime, int sender, int receiver) {
  return BackWriter(str)
      .Integer(receiver)
      .Blank()
      .Integer(sender)
      .Blank()
      .Integer(stime)
      .Blank()
      .Written();
}

int code_ball_passed_to(char *str, char type, float x, float y) {
  BackWriter w(str);
  // Type 'p' at (1, 2) gives " Fp 1.0 2.0": no blank between the letter and the type.
  w.Number(y).Blank().Number(x).Blank().Char(type);
  return with_letter(str, w.Written(), kSayPassPoint);
}

char count_ctrl(const char *str) {
  return say_check_character(say_byte_sum(str, str + std::strlen(str)));
}
