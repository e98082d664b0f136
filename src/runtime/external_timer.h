#pragma once

#include <cstddef>

#include "runtime/draw_records.h"

// The link to the external timer, a separate program that ticks the player with
// SIGUSR1 once it has read the player's process id from a System V message queue keyed
// by the server port. The debugging viewer's records travel on the same queue. With
// use_external_timer off every routine here does nothing.

constexpr std::size_t kMessagePayloadBytes = 1224;
constexpr long kPidMessageType = 2;
constexpr int kPidMessageBytes = 2 * sizeof(int);

static_assert(sizeof(DrawInfo) * kDrawBatchRecords == kMessagePayloadBytes,
              "a full drawing batch fills the payload");

struct MessageStruct {
  long mtype = 0;
  union {
    int PID[2];  // the player's process id and its tick interval in milliseconds
    ObjInfo OBJ[kObjectRecords];
    DrawInfo DRW[kDrawBatchRecords];
    unsigned char payload[kMessagePayloadBytes];
  };
};

extern int MsgID;
extern int TIMER_PID;
extern int TIMER_ACTIVE;
extern volatile int BREAKPOINT_FLAG;

// Sends size payload bytes without waiting: a full queue loses the record rather than
// blocking a signal handler. 0 on success (or when the timer is off), -1 on failure.
int SendMessage(MessageStruct &msg, int size);

// Tells the timer, through its queue keyed by the server port, our process id and the
// tick interval; ends the program when the queue is missing or the send fails.
void AnnounceToTimer(int interval_ms);

// Reads the timer's process id from "PID.soccertimer"; ends the program when the file
// cannot be read or holds no usable process id.
void INIT_TIMER();
// Pause and resume the timer around a breakpoint.
void STOP_TIMER();
void RUN_TIMER();
// SIGUSR2 handler: toggles BREAKPOINT_FLAG.
void SET_BREAKPOINT(int signal);
// Where team-play code wants to stop when the flag is set.
void BREAKPOINT();
