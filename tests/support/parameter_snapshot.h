#pragma once

#include <cstring>
#include <vector>

#include "config/option.h"

// Every parameter variable's bytes as they were when it was taken, put back on Restore.
class ParameterSnapshot {
 public:
  ParameterSnapshot() {
    ForEachRow([this](const option_t &row) {
      const auto *bytes = static_cast<const unsigned char *>(row.vptr);
      saved_.emplace_back(bytes, bytes + row.vbytes);
    });
  }

  void Restore() const {
    auto next = saved_.begin();
    ForEachRow(
        [&next](const option_t &row) { std::memcpy(row.vptr, (next++)->data(), row.vbytes); });
  }

  // Every row of every parameter table, the tables made for the walk only.
  template <typename Visit>
  static void ForEachRow(Visit visit) {
    BaseOption::CreateAllOptionTables();
    for (BaseOption *table = BaseOption::First; table; table = table->Next) {
      for (const option_t *row = table->OptionTabl; row->vptr; ++row) visit(*row);
    }
    BaseOption::RemoveAllOptionTables();
  }

 private:
  std::vector<std::vector<unsigned char>> saved_;
};
