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

void read_value(const option_t &row, const char **cursor) {
  switch (row.vsize) {
    case V_INT: store_int(row, get_int(cursor)); break;
    case V_FLOAT:
      // Read at the variable's precision, so that a double parameter keeps every digit.
      store_real(row, row.vbytes == sizeof(double) ? get_double(cursor) : get_float(cursor));
      break;
    case V_BOOL:
    case V_ONOFF: store_int(row, get_bool(cursor)); break;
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
