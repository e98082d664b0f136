#pragma once

// Cursor scanners over the server's s-expression text. They read the receive buffer in
// place: the cursor forms move the caller's cursor past what they read and leave it on
// the number's terminator; the by-value forms read from a copy. A number ends at ")",
// a blank, a newline or ",", and nothing moves past the text's terminating NUL.
// No scanner validates: text that is not a number yields whatever accumulates.

int get_int(const char **cursor);
int get_int(const char *text);

// An "e" inside the number hands the whole number to the standard conversion.
float get_float(const char **cursor);
float get_float(const char *text);

double get_double(const char **cursor);
double get_double(const char *text);

// The strict forms, for a field that must hold a number: past blanks, a number as the server
// writes one (a minus, digits with at most one point, an exponent) that ends where a number
// ends and is finite. True with the value stored and the cursor past the number; false,
// both left alone, for anything else: nan, inf, a word, an exponent beyond the type's range.
bool read_number(const char **cursor, int &value);
bool read_number(const char **cursor, float &value);
bool read_number(const char **cursor, double &value);

// Moves past blanks, closing parentheses and the names that open groups, onto the next
// field of a message of named groups: "(stamina 7612.5 0.95) (speed 0.42 -31)".
void advance_to_field(const char **cursor);

// The next field of such a message, read as read_number does. kCut when the text ends
// before the field or inside it; kDamaged when the field is there but no finite number.
// Either way the cursor is left on the field.
enum class FieldRead { kNumber, kCut, kDamaged };
FieldRead read_field(const char **cursor, int &value);
FieldRead read_field(const char **cursor, float &value);
FieldRead read_field(const char **cursor, double &value);

// 0 for 0, 1 for anything else (reported unless it is 1).
int get_bool(const char **cursor);
int get_bool(const char *text);

// Moves to the next letter.
void get_word(const char **cursor);
// Moves past the current word to the start of the next.
void get_next_word(const char **cursor);
// Moves past white space, then past one token.
void get_token(const char **cursor);
// Moves to the next c, or to the end of the text.
void advance_to(char c, const char **cursor);
void advance_past_space(const char **cursor);

// Plain ASCII character classes, independent of the locale.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
