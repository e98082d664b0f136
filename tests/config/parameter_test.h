#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "support/parameter_snapshot.h"

// Test fixture that puts every parameter variable back as it was, so that tests which
// set options do not leak into each other.
class ParameterTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_.emplace(); }
  void TearDown() override { saved_->Restore(); }

  template <typename Visit>
  static void ForEachRow(Visit visit) {
    ParameterSnapshot::ForEachRow(visit);
  }

 private:
  std::optional<ParameterSnapshot> saved_;
};
