#pragma once

#include "foundation/angles.h"
#include "foundation/types.h"
#include "foundation/vector.h"

class BaseBehaviour;

// Primitive commands planned ahead and released a batch per call, through the owner's
// Do_ operations. A batch ends with an element marked nextturn, or with the queue.
class TP_Queue {
 public:
  struct Element {
    // What an element does when it comes out of the queue.
    enum Code : int {
      kNop = 0,
      kTurn = 1,
      kDash = 2,
      kKick = 3,
      kCatch = 4,
      kMove = 5,
      kTurnNeck = 6,
    };

    Bool nextturn = FALSE;  // the last command of its cycle
    int command = kNop;
    AngleDeg angle = 0;  // turn, kick, catch or neck direction
    float power = 0;     // dash or kick power
    Vector point;        // move target
    Element *next = nullptr;
  };

  BaseBehaviour *player = nullptr;
  Element *first = nullptr;
  Element *last = nullptr;

  explicit TP_Queue(BaseBehaviour *owner) : player(owner) {}
  ~TP_Queue() { TP_QueueClear(); }
  TP_Queue(const TP_Queue &) = delete;
  TP_Queue &operator=(const TP_Queue &) = delete;

  // Each appends one command and confirms it on standard output; FALSE when no element
  // could be made.
  Bool TP_QueueNop();
  Bool TP_QueueTurn(float angle);
  Bool TP_QueueDash(float power);
  Bool TP_QueueKick(float power, float angle);
  Bool TP_QueueCatch(float angle);
  Bool TP_QueueMove(Vector point);
  Bool TP_QueueMove(float x, float y);
  Bool TP_QueueTurnNeck(float angle);

  // Executes the next batch; FALSE when the queue was empty.
  Bool TP_QueueDo();
  // Closes the batch at the last queued command; FALSE when nothing is queued.
  Bool TP_QueueNextTurn();
  void TP_QueueClear();
  // One line on standard output, naming the owner's player.
  void TP_QueuePrint(const char *msg) const;

 private:
  Bool append(const Element &proto, const char *confirmation);
  void execute(const Element &element) const;
};
