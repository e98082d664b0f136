#pragma once

#include <sys/msg.h>
#include <sys/types.h>

#include "config/client_params.h"
#include "runtime/external_timer.h"

// A message queue of the test's own, where the player's sends go while the object lives:
// MsgID points at it and the external timer is on. Both are restored and the queue is
// removed when it goes, so no test leaves a queue behind.
class PrivateQueue {
 public:
  PrivateQueue()
      : id_(msgget(IPC_PRIVATE, IPC_CREAT | 0600)),
        saved_id_(MsgID),
        saved_timer_(CP_external_timer) {
    MsgID = id_;
    CP_external_timer = 1;
  }
  ~PrivateQueue() {
    Remove();
    MsgID = saved_id_;
    CP_external_timer = saved_timer_;
  }
  PrivateQueue(const PrivateQueue &) = delete;
  PrivateQueue &operator=(const PrivateQueue &) = delete;

  int id() const { return id_; }
  // As when the viewer's queue disappears under the player.
  void Remove() {
    if (id_ >= 0) msgctl(id_, IPC_RMID, nullptr);
    id_ = -1;
  }
  // Takes the next message waiting into msg; its payload length, or -1 when there is none.
  ssize_t Next(MessageStruct &msg) const {
    return msgrcv(id_, &msg, sizeof msg.payload, 0, IPC_NOWAIT);
  }

 private:
  int id_;
  int saved_id_;
  int saved_timer_;
};
