#pragma once

#include "foundation/types.h"

// The team's say format, shared by the composers and the hear reader:
//
//   "(say " tag " " stime " " sender " " receiver {" " letter fields} " " check ")"
//
// The tag tells a teammate's text from anybody else's; the check character, computed from
// the byte sum of everything between the tag and the last record, tells a whole message
// from a damaged one. Everything written stays inside the characters the server lets
// through in a say: letters, digits, blanks and ().+-*/?<>_.

// The composers' buffer, the complete say command included.
constexpr int kSayMessageSize = 512;
extern char message[kSayMessageSize];

constexpr char kSayTeamTag[] = "Qvx";
constexpr int kSayTeamTagLength = sizeof(kSayTeamTag) - 1;
constexpr char kSayCommand[] = "(say ";
constexpr int kSayCommandLength = sizeof(kSayCommand) - 1;
// "(say " and the tag; the check character covers what follows.
constexpr int kSayOpeningLength = kSayCommandLength + kSayTeamTagLength;

// The record letters.
constexpr char kSayBall = 'A';
constexpr char kSayMovingBall = 'B';
constexpr char kSayPlayer = 'C';
constexpr char kSayMovingPlayer = 'D';
constexpr char kSayTurnedPlayer = 'E';
constexpr char kSayPassPoint = 'F';
constexpr bool is_say_record_letter(char c) { return c >= kSayBall && c <= kSayPassPoint; }

// Decimals of the written numbers: angles carry two, everything else one.
constexpr int kSayPrecision = 1;
constexpr int kSayAnglePrecision = 2;

// Letters only: no record letter, so the record loop ends on it, and no digit, so that
// no field of a damaged record can run into it.
constexpr char kSayCheckAlphabet[] = "GHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kSayCheckModulus = sizeof(kSayCheckAlphabet) - 1;

// The plain sum of the byte values in [begin, end).
unsigned say_byte_sum(const char *begin, const char *end);
char say_check_character(unsigned byte_sum);

// The encoders write backwards: the text ends at str, and each returns the number of
// characters written, the record's leading blank included.

// "x y pconf dist", no letter and no leading blank.
int code_position(char *str, float x, float y, float pconf, float dist);
// Record A.
int code_ball_position(char *str, float x, float y, float pconf, float dist);
// Record B: the ball with its velocity.
int code_ball_position(char *str, float x, float y, float pconf, float dist, float dx, float dy,
                       float vconf);
// Record C.
int code_player_position(char *str, float x, float y, float pconf, float dist, char side, Unum num);
// Record D: the player with its velocity.
int code_player_position(char *str, float x, float y, float pconf, float dist, char side, Unum num,
                         float dx, float dy, float vconf);
// Record E: the player with its velocity and its absolute body and neck angles.
int code_player_position(char *str, float x, float y, float pconf, float dist, char side, Unum num,
                         float dx, float dy, float vconf, float bang, float bconf, float nang,
                         float nconf);
// " stime sender receiver".
int code_header(char *str, int stime, int sender, int receiver);
// Record F: the point the ball is passed to, type written right after the letter.
int code_ball_passed_to(char *str, char type, float x, float y);

// The check character of the whole text str.
char count_ctrl(const char *str);
