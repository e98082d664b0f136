/*
 * Keeps planned commands in a singly linked list that owns its heap elements. The TP_Queue...
 * calls fill in an element and hand it to append, which links a copy at the tail, and
 * TP_QueueNextTurn marks the tail as the end of a batch. TP_QueueDo takes elements from the head,
 * runs them through the owner and frees them until it has run a marked one or the list is empty.
 * first and last are null together when nothing is queued.
 */
#include "action/tp_queue.h"

#include <cstdio>
#include <new>

#include "action/base_behaviour.h"

namespace {

using Element = TP_Queue::Element;

Element with_code(Element::Code code) {
  Element element;
  // The other fields keep their defaults; append relies on next being null, since the copy becomes
  // the tail.
  element.command = code;
  return element;
}

}  // namespace

Bool TP_Queue::append(const Element &proto, const char *confirmation) {
  Element *const element = new (std::nothrow) Element(proto);
  // On failure the list is unchanged, so a following TP_QueueNextTurn would mark the command
  // queued before this one.
  if (!element) {
    TP_QueuePrint("I was not able to add new command");
    return FALSE;
  }
  if (last) last->next = element;
  last = element;
  if (!first) first = element;
  TP_QueuePrint(confirmation);
  return TRUE;
}

Bool TP_Queue::TP_QueueNop() { return append(with_code(Element::kNop), "Nop command added"); }

Bool TP_Queue::TP_QueueTurn(float angle) {
  Element element = with_code(Element::kTurn);
  element.angle = angle;
  return append(element, "Turn command added");
}

Bool TP_Queue::TP_QueueDash(float power) {
  Element element = with_code(Element::kDash);
  element.power = power;
  return append(element, "Dash command added");
}

Bool TP_Queue::TP_QueueKick(float power, float angle) {
  Element element = with_code(Element::kKick);
  element.power = power;
  element.angle = angle;
  return append(element, "Kick command added");
}

Bool TP_Queue::TP_QueueCatch(float angle) {
  Element element = with_code(Element::kCatch);
  element.angle = angle;
  return append(element, "Catch command added");
}

Bool TP_Queue::TP_QueueMove(Vector point) {
  Element element = with_code(Element::kMove);
  element.point = point;
  return append(element, "Move command added");
}

Bool TP_Queue::TP_QueueMove(float x, float y) { return TP_QueueMove(Vector(x, y)); }

Bool TP_Queue::TP_QueueTurnNeck(float angle) {
  Element element = with_code(Element::kTurnNeck);
  element.angle = angle;
  return append(element, "TurnNeck command added");
}

void TP_Queue::execute(const Element &element) const {
  switch (element.command) {
    case Element::kTurn: player->Do_Turn(element.angle); break;
    case Element::kDash: player->Do_Dash(element.power); break;
    case Element::kKick: player->Do_Kick(element.power, element.angle); break;
    case Element::kCatch: player->Do_Catch(element.angle); break;
    case Element::kMove: player->Do_Move(element.point.x, element.point.y); break;
    case Element::kTurnNeck: player->Do_TurnNeck(element.angle); break;
    default: break;  // a nop is an idle step
  }
}

Bool TP_Queue::TP_QueueDo() {
  Bool executed = FALSE;
  while (first) {
    Element *const element = first;
    first = element->next;
    // The element is unlinked before it runs, so the list is consistent during the owner's call
    // and no longer refers to what is deleted below.
    if (!first) last = nullptr;
    execute(*element);
    const Bool batch_ends = element->nextturn;
    delete element;
    executed = TRUE;
    // With turn, dash (marked), kick queued, the first call runs turn and dash, the second runs
    // kick and the third returns FALSE.
    if (batch_ends) return TRUE;
  }
  return executed;
}

Bool TP_Queue::TP_QueueNextTurn() {
  if (!last) return FALSE;
  // Marking the same tail twice changes nothing, so an idle step needs a nop of its own.
  last->nextturn = TRUE;
  return TRUE;
}

void TP_Queue::TP_QueueClear() {
  TP_QueuePrint("Clearing the queue");
  while (first) {
    Element *const element = first;
    first = element->next;
    delete element;
  }
  last = nullptr;
}

void TP_Queue::TP_QueuePrint(const char *msg) const {
  // The destructor gets here through TP_QueueClear, so player must still be usable when the queue
  // is destroyed.
  std::printf("Player %d TP_Queue message: %s\n", player->MyNumber(), msg);
}
