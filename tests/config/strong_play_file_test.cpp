// The stronger play's parameter file against the player's built-in parameters: the file is
// what tuning searches and what a user edits, so every parameter must be in it with its
// range, at the player's default.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "config/option.h"
#include "support/parameter_snapshot.h"

namespace {

struct Entry {
  double value = 0;
  double low = 0;
  double high = 0;
};

// key -> value and range; a key line must follow its "# range MIN MAX" line.
std::map<std::string, Entry> ReadParameterFile(const std::string &path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::map<std::string, Entry> entries;
  std::string line;
  bool ranged = false;
  Entry next;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    if (first == "#") {
      std::string word;
      if (words >> word && word == "range")
        ranged = static_cast<bool>(words >> next.low >> next.high);
      continue;
    }
    EXPECT_TRUE(ranged) << first << " has no range line before it";
    EXPECT_TRUE(words >> next.value) << first;
    entries[first] = next;
    ranged = false;
  }
  return entries;
}

double RowValue(const option_t &row) {
  switch (row.vsize) {
    case V_INT: return *static_cast<const int *>(row.vptr);
    case V_FLOAT:
      return row.vbytes == sizeof(float) ? *static_cast<const float *>(row.vptr)
                                         : *static_cast<const double *>(row.vptr);
    default: return 0;
  }
}

TEST(StrongPlayFile, HoldsEveryParameterAtItsDefaultWithinItsRange) {
  const std::map<std::string, Entry> file =
      ReadParameterFile(std::string(QUORVEX_SOURCE_DIR) + "/data/strong_play.conf");
  std::map<std::string, double> built_in;
  ParameterSnapshot::ForEachRow([&](const option_t &row) {
    const std::string key = row.optname;
    if (key.rfind("strong_", 0) == 0 && key != "strong_play") built_in[key] = RowValue(row);
  });
  ASSERT_FALSE(built_in.empty());
  for (const auto &[key, value] : built_in) {
    const auto entry = file.find(key);
    if (entry == file.end()) {
      ADD_FAILURE() << key << " is missing from the file";
      continue;
    }
    EXPECT_NEAR(entry->second.value, value, 1e-6) << key;
    EXPECT_LE(entry->second.low, entry->second.value) << key;
    EXPECT_LE(entry->second.value, entry->second.high) << key;
  }
  for (const auto &[key, entry] : file)
    EXPECT_TRUE(built_in.count(key)) << key << " is no parameter";
}

}  // namespace
