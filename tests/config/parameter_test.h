#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "config/option.h"

// Test fixture that puts every parameter variable back as it was, so that tests which
// set options do not leak into each other.
class ParameterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ForEachRow([this](const option_t &row) {
      const auto *bytes = static_cast<const unsigned char *>(row.vptr);
      saved_.emplace_back(bytes, bytes + row.vbytes);
    });
  }
  void TearDown() override {
    auto next = saved_.begin();
    ForEachRow([&next](const option_t &row) { std::memcpy(row.vptr, (next++)->data(), row.vbytes); });
  }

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
