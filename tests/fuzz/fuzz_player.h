#pragma once

#include <string_view>

#include "team/my_player.h"

// The team's player as it is after its handshake, fed datagrams by a fuzz target. What it
// sends goes to a socket of the target's own on 127.0.0.1, where every command is checked
// to be one the server can read.
class FuzzPlayer : public MyPlayer {
 public:
  // The reply to the player's init; a reply the player refuses leaves it unjoined.
  explicit FuzzPlayer(const char *init_reply);
  ~FuzzPlayer() override;
  FuzzPlayer(const FuzzPlayer &) = delete;
  FuzzPlayer &operator=(const FuzzPlayer &) = delete;

  bool joined() const { return joined_; }

  // One datagram, in a block of exactly its size as the receive buffer would hold it, then
  // a whole cycle of clock ticks; then every command sent is checked.
  void Receive(std::string_view datagram);

 private:
  bool joined_ = false;
};
