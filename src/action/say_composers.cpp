// The team's say messages: what this player knows, in the format of say_codec.h.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "action/base_behaviour.h"
#include "action/say_codec.h"
#include "config/server_params.h"
#include "foundation/scanners.h"
#include "world/player_object.h"

char message[kSayMessageSize];

namespace {

constexpr int kToEverybody = 12;
// A message no longer than this carries nothing worth saying.
constexpr int kNothingToSay = 30;
// " check)" and the terminating NUL always stay free in the buffer: the text before the
// closing is never longer than this.
constexpr int kClosingLength = 3;
constexpr int kLongestOpenText = kSayMessageSize - kClosingLength - 1;
// The server's size rule: a record goes in only while the text stays below the announced
// size less this margin.
constexpr int kSizeMargin = 4;

// One record, assembled right to left; the longest record (E, every number at its widest)
// takes some 160 characters.
class Record {
 public:
  char *End() { return text_ + sizeof(text_) - 1; }
  // The first of the n characters that end at End().
  const char *Begin(int n) const { return text_ + sizeof(text_) - n; }

 private:
  char text_[256];
};

// A message under construction in the process-wide buffer.
class Composer {
 public:
  Composer() {
    std::memcpy(message, kSayCommand, kSayCommandLength);
    std::memcpy(message + kSayCommandLength, kSayTeamTag, kSayTeamTagLength);
    length_ = kSayOpeningLength;
    message[length_] = '\0';
  }

  int Length() const { return length_; }

  // Appends the n characters that end at record.End(), as far as the buffer holds them.
  Bool Append(const Record &record, int n) { return Append(record, n, kLongestOpenText + 1); }
  // The same, only while the text stays shorter than `below`.
  Bool Append(const Record &record, int n, int below) {
    const int length = length_ + n;
    if (length >= below || length > kLongestOpenText) return FALSE;
    std::memcpy(message + length_, record.Begin(n), n);
    length_ = length;
    message[length_] = '\0';
    return TRUE;
  }

  // The check character of everything after the tag, and the closing parenthesis.
  char *Close() {
    const char check = count_ctrl(message + kSayOpeningLength);
    message[length_++] = ' ';
    message[length_++] = check;
    message[length_++] = ')';
    message[length_] = '\0';
    return message;
  }

 private:
  int length_ = 0;
};

// The writers turn NaN into 0 and infinity into the largest number they write: a record
// with such a number would tell a teammate what nobody knows, so it is left out.
template <typename... Numbers>
bool all_finite(Numbers... numbers) {
  return (std::isfinite(numbers) && ...);
}

// The teammate and opponent records keep the message within the server's size, and within
// our buffer whatever size the server announces.
int say_size_limit() { return std::min(SP_say_msg_size, kSayMessageSize) - kSizeMargin; }

// The records of compose_message_2, each with its velocity where that is known and
// finite; 0 characters where the position is not known.
int code_ball(const BaseBehaviour &me, char *end) {
  const float conf = me.BallPositionValid();
  if (!conf || !all_finite(me.BallX(), me.BallY(), conf, me.BallDistance())) return 0;
  const float vel_conf = me.BallVelocityValid();
  const Vector v = vel_conf ? me.BallAbsoluteVelocity() : Vector();
  if (vel_conf && all_finite(v.x, v.y, vel_conf))
    return code_ball_position(end, me.BallX(), me.BallY(), conf, me.BallDistance(), v.x, v.y,
                              vel_conf);
  return code_ball_position(end, me.BallX(), me.BallY(), conf, me.BallDistance());
}

int code_me(const BaseBehaviour &me, char *end) {
  const float conf = me.MyConf();
  if (!conf || !all_finite(me.MyX(), me.MyY(), conf)) return 0;
  const float vel_conf = me.MyVelConf();
  const Vector v = vel_conf ? me.MyVel() : Vector();
  if (vel_conf && all_finite(v.x, v.y, vel_conf))
    return code_player_position(end, me.MyX(), me.MyY(), conf, 0, me.MySide(), me.MyNumber(), v.x,
                                v.y, vel_conf);
  return code_player_position(end, me.MyX(), me.MyY(), conf, 0, me.MySide(), me.MyNumber());
}

int code_held_player(const BaseBehaviour &me, char *end, const PlayerObject *player, char side,
                     Unum num) {
  const float conf = me.PlayerPositionValid(player);
  if (!conf) return 0;
  const Vector pos = me.PlayerAbsolutePosition(player);
  const float dist = me.PlayerDistance(player);
  if (!all_finite(pos.x, pos.y, conf, dist)) return 0;
  const float vel_conf = me.PlayerVelocityValid(player);
  const Vector v = vel_conf ? me.PlayerAbsoluteVelocity(player) : Vector();
  if (vel_conf && all_finite(v.x, v.y, vel_conf))
    return code_player_position(end, pos.x, pos.y, conf, dist, side, num, v.x, v.y, vel_conf);
  return code_player_position(end, pos.x, pos.y, conf, dist, side, num);
}

}  // namespace

char *BaseBehaviour::compose_message_2() {
  Composer out;
  Record record;
  char *const end = record.End();

  out.Append(record, code_header(end, CurrentTime().t, MyNumber(), kToEverybody));
  out.Append(record, code_ball(*this, end));
  out.Append(record, code_me(*this, end));

  // A held player's record; FALSE when it did not fit, which ends its team's list.
  const int below = say_size_limit();
  const auto tell = [&](const PlayerObject *player, char side, Unum num) {
    const int n = code_held_player(*this, end, player, side, num);
    return n == 0 || out.Append(record, n, below);
  };
  for (Unum num = kFirstUnum; num <= kLastUnum; ++num)
    if (num != MyNumber() && !tell(GetTeammate(num), MySide(), num)) break;
  for (Unum num = kFirstUnum; num <= kLastUnum; ++num)
    if (!tell(GetOpponent(num), TheirSide(), num)) break;

  if (out.Length() <= kNothingToSay) return nullptr;
  return out.Close();
}

char *BaseBehaviour::compose_message() {
  if (!MyConf() || !MyVelConf() || !BallPositionValid()) return nullptr;
  if (!all_finite(MyX(), MyY(), MyVel().x, MyVel().y, MyConf(), MyVelConf(), MyBodyAng(),
                  MyNeckGlobalAng(), BallX(), BallY(), BallPositionValid(), BallDistance()))
    return nullptr;
  Composer out;
  Record record;
  char *const end = record.End();

  const bool first = MyNumber() == 1;
  out.Append(record, code_header(end, CurrentTime().t, first ? 1 : 2, first ? 2 : 1));
  if (PlayerBodyAngleValid(MySide(), MyNumber()) && PlayerNeckAngleValid(MySide(), MyNumber())) {
    const Vector v = MyVel();
    out.Append(record, code_player_position(end, MyX(), MyY(), MyConf(), 0, MySide(), MyNumber(),
                                            v.x, v.y, MyVelConf(), MyBodyAng(), MyConf(),
                                            MyNeckGlobalAng(), MyConf()));
  }
  out.Append(record, code_ball_position(end, BallX(), BallY(), BallPositionValid(), BallDistance(),
                                        0, 0, 0));
  return out.Close();
}

char *BaseBehaviour::compose_message_1(Unum receiver, char type, Vector pnt) {
  // Any other type character would make the server refuse the whole say.
  if (!is_letter(type) && !is_digit(type)) return nullptr;
  if (!all_finite(pnt.x, pnt.y)) return nullptr;
  Composer out;
  Record record;
  char *const end = record.End();
  out.Append(record, code_header(end, CurrentTime().t, MyNumber(), receiver));
  out.Append(record, code_ball_passed_to(end, type, pnt.x, pnt.y));
  return out.Close();
}
