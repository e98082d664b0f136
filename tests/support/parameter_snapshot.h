#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "config/hetro_player.h"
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

// The player-type table and the handshake flag as they were when it was taken, put back
// when it goes. Meanwhile HP is a copy of the table on the heap (null if there was none),
// so a test may change its records or make a table of its own with CreateHetroPlayers;
// whichever table is in use at the end is freed. HP must therefore never point at
// records the test owns.
class PlayerTypeSnapshot {
 public:
  PlayerTypeSnapshot() : table_(HP), count_(HP_count), first_time_(ParseFirstTime) {
    if (!table_) return;
    HP = new HetroPlayer[static_cast<std::size_t>(count_)];
    std::copy(table_, table_ + count_, HP);
  }
  ~PlayerTypeSnapshot() {
    delete[] HP;
    HP = table_;
    HP_count = count_;
    ParseFirstTime = first_time_;
  }
  PlayerTypeSnapshot(const PlayerTypeSnapshot &) = delete;
  PlayerTypeSnapshot &operator=(const PlayerTypeSnapshot &) = delete;

 private:
  HetroPlayer *const table_;
  const int count_;
  const int first_time_;
};
