#include "config/option.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "config/client_params.h"
#include "config/player_type_params.h"
#include "config/server_params.h"
#include "foundation/diagnostics.h"
#include "foundation/instance_list.h"
#include "foundation/scanners.h"

BaseOption *BaseOption::First = nullptr;
BaseOption *BaseOption::Last = nullptr;

// Defined here, in one translation unit, so that they are constructed in this order and
// the lookup order is server, player-type, client.
SP_Option SP_OPTION;
PP_Option PP_OPTION;
CP_Option CP_OPTION;

void store_int(const option_t &row, int value) { *static_cast<int *>(row.vptr) = value; }

void store_real(const option_t &row, double value) {
  if (row.vbytes == sizeof(double))
    *static_cast<double *>(row.vptr) = value;
  else
    *static_cast<float *>(row.vptr) = static_cast<float>(value);
}

void store_text(const option_t &row, const char *text, std::size_t length) {
  if (row.vbytes <= 0) return;
  const std::size_t kept = std::min(length, static_cast<std::size_t>(row.vbytes) - 1);
  char *const target = static_cast<char *>(row.vptr);
  std::memcpy(target, text, kept);
  target[kept] = '\0';
}

BaseOption::BaseOption() { append_instance(this, First, Last); }

BaseOption::~BaseOption() {
  remove_instance(this, First, Last);
  delete[] OptionTabl;
}

void BaseOption::RemoveOptionTable() {
  delete[] OptionTabl;
  OptionTabl = nullptr;
}

void BaseOption::CopyRows(const option_t *rows, std::size_t count, const char *owner) {
  if (!OptionTabl) OptionTabl = new (std::nothrow) option_t[count];
  if (!OptionTabl) fatal_error("%s::CreateOptionTable() -> Not enough memory !", owner);
  std::copy(rows, rows + count, OptionTabl);
}

void BaseOption::CreateAllOptionTables() {
  for (BaseOption *table = First; table; table = table->Next) table->CreateOptionTable();
}

void BaseOption::RemoveAllOptionTables() {
  for (BaseOption *table = First; table; table = table->Next) table->RemoveOptionTable();
}

option_t *BaseOption::FindOption(const char *key, std::size_t length) {
  if (length >= kOptionNameSize) return nullptr;
  for (BaseOption *table = First; table; table = table->Next) {
    if (!table->OptionTabl) continue;
    for (option_t *row = table->OptionTabl; row->vptr; ++row) {
      if (std::strncmp(row->optname, key, length) == 0 && row->optname[length] == '\0') return row;
    }
  }
  return nullptr;
}

namespace {

int clamp_to_int(long value) { return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX)); }

// The end of the word starting at word.
const char *word_end(const char *word) {
  get_token(&word);
  return word;
}

[[noreturn]] void illegal_line(const char *file, int number) {
  fatal_error("In file %s:%d  Illegal line", file, number);
}

// One line of a configuration file: a key, then its value if the key takes one.
void apply_config_line(char *line, const char *file, int number) {
  std::replace(line, line + std::strlen(line), ':', ' ');
  const char *key = line;
  advance_past_space(&key);
  if (*key == '\0') {
    line[std::strcspn(line, "\n")] = '\0';
    fatal_error("Illegal line : %s", line);
  }
  const char *value = word_end(key);
  const option_t *row = BaseOption::FindOption(key, static_cast<std::size_t>(value - key));
  if (!row) illegal_line(file, number);
  advance_past_space(&value);

  char *end = nullptr;
  switch (row->vsize) {
    case V_INT: {
      const long number_read = std::strtol(value, &end, 10);
      if (end == value) illegal_line(file, number);
      store_int(*row, clamp_to_int(number_read));
      break;
    }
    case V_FLOAT: {
      const double number_read = std::strtod(value, &end);
      if (end == value) illegal_line(file, number);
      store_real(*row, number_read);
      break;
    }
    case V_STRING:
      if (*value == '\0') illegal_line(file, number);
      store_text(*row, value, static_cast<std::size_t>(word_end(value) - value));
      break;
    case V_BOOL: store_int(*row, 1); break;
    case V_ONOFF:
      store_int(*row, *value == '\0' || std::string_view(value, word_end(value) - value) == "on");
      break;
    default: break;
  }
}

void read_config_file(const char *file) {
  std::FILE *const in = file ? std::fopen(file, "r") : nullptr;
  if (!in) fatal_error("Can't open config file \"%s\"", file ? file : "");
  // Lines longer than the buffer come in pieces, each handled as a line of its own. The file
  // is read whole and closed before a line can end the program.
  char piece[100];
  std::vector<std::string> lines;
  while (std::fgets(piece, sizeof piece, in)) lines.emplace_back(piece);
  std::fclose(in);
  int number = 0;
  for (std::string &line : lines) {
    ++number;
    if (line[0] == '#' || line[0] == '\n') continue;
    apply_config_line(line.data(), file, number);
  }
}

bool is_file_flag(const char *argument) { return std::strcmp(argument, "-file") == 0; }

// The value a value option needs; there is none after the last argument.
const char *required_value(const char *argument, const char *next) {
  if (!next) fatal_error("Missing value for option : %s", argument);
  return next;
}

// Sets one option from the command line; returns how many arguments after it were used.
int apply_argument(const char *argument, const char *next) {
  // The first character is dropped whatever it is, so "+port" works like "-port".
  const char *const key = argument[0] != '\0' ? argument + 1 : argument;
  const option_t *const row = BaseOption::FindOption(key, std::strlen(key));
  if (!row) fatal_error("Unrecognized option : %s", argument);

  switch (row->vsize) {
    case V_BOOL: store_int(*row, 1); return 0;
    case V_ONOFF:
      // A following word that is not an option is the value; otherwise naming it means on.
      if (next && next[0] != '-') {
        store_int(*row, std::string_view(next) == "on");
        return 1;
      }
      store_int(*row, 1);
      return 0;
    case V_INT:
      store_int(*row, clamp_to_int(std::strtol(required_value(argument, next), nullptr, 10)));
      return 1;
    case V_FLOAT: store_real(*row, std::strtod(required_value(argument, next), nullptr)); return 1;
    case V_STRING: {
      const char *const text = required_value(argument, next);
      store_text(*row, text, std::strlen(text));
      return 1;
    }
    default: return 0;
  }
}

// The player's clock ticks interrupts_per_cycle times a cycle, each tick a whole number of
// milliseconds; values it cannot tick with end the player before it starts.
void check_clock_options() {
  if (CP_interrupts_per_cycle < 1 || CP_interrupts_per_cycle > SP_simulator_step)
    fatal_error("interrupts_per_cycle must lie in 1..%d (simulator_step)", SP_simulator_step);
  if (CP_event_clock && CP_external_timer)
    fatal_error("event_clock and use_external_timer are two clocks: choose one");
  const int longest_step =
      std::max({SP_simulator_step, SP_sense_body_step, SP_send_vi_step, SP_send_step});
  if (SP_slow_down_factor < 1 || SP_slow_down_factor > INT_MAX / std::max(longest_step, 1))
    fatal_error("slow_down_factor must lie in 1..%d", INT_MAX / std::max(longest_step, 1));
}

}  // namespace

void BaseOption::GetOptions(int argc, const char *const *argv) {
  CreateAllOptionTables();

  // Files first, so that the command line overrides them wherever it names a key.
  for (int i = 1; i < argc; ++i) {
    if (is_file_flag(argv[i])) read_config_file(i + 1 < argc ? argv[i + 1] : nullptr);
  }
  for (int i = 1; i < argc; ++i) {
    if (is_file_flag(argv[i])) {
      ++i;
      continue;
    }
    i += apply_argument(argv[i], i + 1 < argc ? argv[i + 1] : nullptr);
  }

  RemoveAllOptionTables();
  check_clock_options();
  ApplySlowDownFactor();
}

void BaseOption::GetOptions(const char *text) {
  std::vector<std::string> words;
  for (const char *p = text;;) {
    advance_past_space(&p);
    if (*p == '\0') break;
    const char *const end = word_end(p);
    words.emplace_back(p, end);
    p = end;
  }
  std::vector<const char *> argv{""};
  std::transform(words.begin(), words.end(), std::back_inserter(argv),
                 [](const std::string &word) { return word.c_str(); });
  GetOptions(static_cast<int>(argv.size()), argv.data());
}
