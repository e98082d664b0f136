#include <cstddef>
#include <cstring>

#include "config/option.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/scanners.h"

namespace {

constexpr std::size_t kHeadLength = 14;
constexpr char kServerHead[] = "(server_param ";
constexpr char kPlayerHead[] = "(player_param ";
constexpr char kSpaces[] = " \t\n\v\f\r";

[[noreturn]] void syntax_error() { fatal_error("Parse_ParamMessage -> syntax error !"); }

bool has_head(const char *msg, const char *head) {
  return std::strncmp(msg, head, kHeadLength) == 0;
}

// The text between the next two double quotes; the cursor then moves on to the next ")".
void read_quoted(const option_t &row, const char **cursor) {
  advance_to('"', cursor);
  if (**cursor == '\0') syntax_error();
  const char *const text = ++*cursor;
  advance_to('"', cursor);
  if (**cursor == '\0') syntax_error();
  store_text(row, text, static_cast<std::size_t>(*cursor - text));
  advance_to(')', cursor);
}

// A value that is no finite number (nan, inf, a word: damage) is reported, and the
// parameter keeps the value it had.
template <typename Number, typename Store>
void read_number_value(const option_t &row, const char **cursor, Store store) {
  Number value = 0;
  if (read_number(cursor, value)) {
    store(value);
    return;
  }
  my_error("Parameter %s is no finite number: kept", row.optname);
  advance_to(')', cursor);
}

void read_value(const option_t &row, const char **cursor) {
  const auto store_whole = [&row](int value) { store_int(row, value); };
  const auto store_any_real = [&row](auto value) { store_real(row, value); };
  // A flag as get_bool takes it, reading the same number again for its report.
  const auto store_flag = [&row, number = *cursor](int) {
    const char *text = number;
    store_int(row, get_bool(&text));
  };
  switch (row.vsize) {
    case V_INT: read_number_value<int>(row, cursor, store_whole); break;
    case V_FLOAT:
      // Read at the variable's precision, so that a double parameter keeps every digit.
      if (row.vbytes == sizeof(double)) {
        read_number_value<double>(row, cursor, store_any_real);
      } else {
        read_number_value<float>(row, cursor, store_any_real);
      }
      break;
    case V_BOOL:
    case V_ONOFF: read_number_value<int>(row, cursor, store_flag); break;
    case V_STRING: read_quoted(row, cursor); break;
    default: break;
  }
}

// One "(key value)" group: the cursor stands on its "(" and ends past its ")".
void read_group(const char **cursor) {
  const char *const key = ++*cursor;
  *cursor = key + std::strcspn(key, kSpaces);
  const option_t *const row = BaseOption::FindOption(key, static_cast<std::size_t>(*cursor - key));
  if (!row) syntax_error();
  read_value(*row, cursor);
  if (**cursor != ')') syntax_error();
  ++*cursor;
}

}  // namespace

void BaseOption::ParseParamMessage(const char *msg) {
  CreateAllOptionTables();
  const bool server_message = has_head(msg, kServerHead);
  if (!server_message && !has_head(msg, kPlayerHead)) syntax_error();

  const char *cursor = msg + kHeadLength;
  advance_past_space(&cursor);
  while (*cursor == '(') read_group(&cursor);
  advance_past_space(&cursor);
  if (*cursor != ')') syntax_error();

  RemoveAllOptionTables();
  // The server's step values are scaled like those of the command line; the player
  // message carries none of them, so it must not scale them a second time.
  if (server_message) ApplySlowDownFactor();
}
