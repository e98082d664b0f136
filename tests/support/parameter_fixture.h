#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "config/hetro_player.h"
#include "support/parameter_snapshot.h"

// Test fixture that puts every parameter variable and the player-type table back as they
// were, so that tests which set options or player types do not leak into each other.
class ParameterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.emplace();
    types_.emplace();
  }
  void TearDown() override {
    types_.reset();
    saved_->Restore();
  }

  template <typename Visit>
  static void ForEachRow(Visit visit) {
    ParameterSnapshot::ForEachRow(visit);
  }

  // No player-type table and the first handshake still to come, as when the process starts.
  static void StartWithoutPlayerTypes() {
    delete[] HP;
    HP = nullptr;
    HP_count = 0;
    ParseFirstTime = 1;
  }

 private:
  std::optional<ParameterSnapshot> saved_;
  std::optional<PlayerTypeSnapshot> types_;
};
