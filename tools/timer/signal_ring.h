#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace quorvex_timer {

// The players' signals as the handlers record them for the main loop: a handler may only
// store, and may interrupt the main loop or another handler anywhere, so a slot is claimed
// with a compare-and-swap and published by a flag. When the ring is full the signal is
// lost and counted, never waited for.
template <std::size_t Capacity>
class SignalRing {
  // The counters wrap around; slots follow them only when Capacity divides 2^32.
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");
  static_assert(std::atomic<unsigned>::is_always_lock_free &&
                    std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                "a signal handler may not wait for a lock");

 public:
  struct Entry {
    int pid;
    int signal;
  };

  // From a signal handler.
  void Push(int pid, int signal) {
    unsigned head = head_.load(std::memory_order_relaxed);
    do {
      if (head - tail_.load(std::memory_order_acquire) >= Capacity) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return;
      }
    } while (!head_.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel));
    Slot &slot = slots_[head % Capacity];
    slot.pid.store(pid, std::memory_order_relaxed);
    slot.signal.store(signal, std::memory_order_relaxed);
    slot.ready.store(true, std::memory_order_release);
  }

  // From the main loop only, oldest first; false when nothing is waiting.
  bool Pop(Entry &entry) {
    const unsigned tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    Slot &slot = slots_[tail % Capacity];
    if (!slot.ready.load(std::memory_order_acquire)) return false;
    entry = Entry{slot.pid.load(std::memory_order_relaxed),
                  slot.signal.load(std::memory_order_relaxed)};
    slot.ready.store(false, std::memory_order_relaxed);
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Signals lost to a full ring since the last call.
  unsigned TakeLost() { return lost_.exchange(0, std::memory_order_relaxed); }

 private:
  struct Slot {
    std::atomic<int> pid{0};
    std::atomic<int> signal{0};
    std::atomic<bool> ready{false};
  };

  std::array<Slot, Capacity> slots_{};
  std::atomic<unsigned> head_{0};  // slots claimed by the handlers
  std::atomic<unsigned> tail_{0};  // slots taken by the main loop
  std::atomic<unsigned> lost_{0};
};

}  // namespace quorvex_timer
