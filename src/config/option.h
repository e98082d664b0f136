#pragma once

#include <cstddef>

// Option tables: each row ties a key to a global parameter variable and to the kind of
// value it takes. The server, player-type and client tables are searched in that order.

enum InputType { V_INT = 0, V_FLOAT = 1, V_BOOL = 2, V_STRING = 3, V_ONOFF = 4, V_NONE = 5 };

constexpr std::size_t kOptionNameSize = 50;

struct option_t {
  char optname[kOptionNameSize];  // the key; empty in the terminating row
  void *vptr;                     // the variable; null in the terminating row
  int vsize;                      // its InputType
  // Size of the variable in bytes: tells a float from a double and bounds a text copy.
  int vbytes;
};

// Row builders; the variable's C++ type picks the precision and the text capacity.
namespace option_rows {

constexpr option_t Row(const char *key, void *variable, InputType type, std::size_t bytes) {
  option_t row{};
  for (std::size_t i = 0; i + 1 < kOptionNameSize && key[i] != '\0'; ++i) row.optname[i] = key[i];
  row.vptr = variable;
  row.vsize = type;
  row.vbytes = static_cast<int>(bytes);
  return row;
}
constexpr option_t Int(const char *key, int &v) { return Row(key, &v, V_INT, sizeof v); }
constexpr option_t Real(const char *key, float &v) { return Row(key, &v, V_FLOAT, sizeof v); }
constexpr option_t Real(const char *key, double &v) { return Row(key, &v, V_FLOAT, sizeof v); }
constexpr option_t Flag(const char *key, int &v) { return Row(key, &v, V_BOOL, sizeof v); }
constexpr option_t OnOff(const char *key, int &v) { return Row(key, &v, V_ONOFF, sizeof v); }
template <std::size_t N>
constexpr option_t Text(const char *key, char (&v)[N]) {
  return Row(key, v, V_STRING, N);
}
constexpr option_t End() { return Row("", nullptr, V_NONE, 0); }

}  // namespace option_rows

// Storing a value into a row's variable, at the variable's own type.
void store_int(const option_t &row, int value);
void store_real(const option_t &row, double value);
// Copies length characters (cut to fit the variable) and terminates them.
void store_text(const option_t &row, const char *text, std::size_t length);

// Base of the three tables. Every table object links itself into one list at
// construction; its working rows exist only while a parse runs.
class BaseOption {
 public:
  static BaseOption *First;
  static BaseOption *Last;

  BaseOption *Prev = nullptr;
  BaseOption *Next = nullptr;
  option_t *OptionTabl = nullptr;

  BaseOption();
  virtual ~BaseOption();
  BaseOption(const BaseOption &) = delete;
  BaseOption &operator=(const BaseOption &) = delete;

  virtual void CreateOptionTable() = 0;
  virtual void RemoveOptionTable();

  // Configuration files named by "-file", then the command line; then the step
  // parameters are scaled by the slow-down factor. Bad input ends the program.
  static void GetOptions(int argc, const char *const *argv);
  // The text's words as a command line without a program name in front.
  static void GetOptions(const char *text);
  // The server's server_param or player_param message into the variables; a fault ends the program.
  static void ParseParamMessage(const char *msg);

  // The first row, in table order, whose key is exactly key[0..length); null when no
  // table has it. Only tables whose working rows exist are searched.
  static option_t *FindOption(const char *key, std::size_t length);

  static void CreateAllOptionTables();
  static void RemoveAllOptionTables();

 protected:
  // Copies the built-in rows (terminator included) into the working rows, reusing them
  // when they exist; `owner` names the class in the out-of-memory message.
  void CopyRows(const option_t *rows, std::size_t count, const char *owner);
};
