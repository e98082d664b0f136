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

}  // namespace

char *BaseBehaviour::compose_message_2() {
  Composer out;
  Record record;
  char *const end = record.End();

  out.Append(record, code_header(end, CurrentTime().t, MyNumber(), kToEverybody));

  const float ball_conf = BallPositionValid();
  const bool ball_known = ball_conf && all_finite(BallX(), BallY(), ball_conf, BallDistance());
  const float ball_vel_conf = ball_known ? BallVelocityValid() : 0;
  const Vector ball_vel = ball_vel_conf ? BallAbsoluteVelocity() : Vector();
  if (ball_vel_conf && all_finite(ball_vel.x, ball_vel.y, ball_vel_conf)) {
    out.Append(record, code_ball_position(end, BallX(), BallY(), ball_conf, BallDistance(),
                                          ball_vel.x, ball_vel.y, ball_vel_conf));
  } else if (ball_known) {
    out.Append(record, code_ball_position(end, BallX(), BallY(), ball_conf, BallDistance()));
  }

  const bool me_known = MyConf() && all_finite(MyX(), MyY(), MyConf());
  const float my_vel_conf = me_known ? MyVelConf() : 0;
  const Vector my_vel = my_vel_conf ? MyVel() : Vector();
  if (my_vel_conf && all_finite(my_vel.x, my_vel.y, my_vel_conf)) {
    out.Append(record, code_player_position(end, MyX(), MyY(), MyConf(), 0, MySide(), MyNumber(),
                                            my_vel.x, my_vel.y, my_vel_conf));
  } else if (me_known) {
    out.Append(record, code_player_position(end, MyX(), MyY(), MyConf(), 0, MySide(), MyNumber()));
  }

  // A held player's record; FALSE when it did not fit, which ends its team's list.
  const int below = say_size_limit();
  const auto tell = [&](const PlayerObject *player, char side, Unum num) {
    const float conf = PlayerPositionValid(player);
    if (!conf) return TRUE;
    const Vector pos = PlayerAbsolutePosition(player);
    const float dist = PlayerDistance(player);
    if (!all_finite(pos.x, pos.y, conf, dist)) return TRUE;
    const float vel_conf = PlayerVelocityValid(player);
    const Vector v = vel_conf ? PlayerAbsoluteVelocity(player) : Vector();
    int n;
    if (vel_conf && all_finite(v.x, v.y, vel_conf)) {
      n = code_player_position(end, pos.x, pos.y, conf, dist, side, num, v.x, v.y, vel_conf);
    } else {
      n = code_player_position(end, pos.x, pos.y, conf, dist, side, num);
    }
    return out.Append(record, n, below);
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
