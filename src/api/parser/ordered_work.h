#pragma once

// Work on many items in parallel whose results must be used strictly in
// order: worker threads convert items ahead, and the calling thread takes the
// results one by one in index order. Workers run at most a window of items
// ahead of the one being taken, and the items between being claimed and
// being used cost at most a budget between them, so memory stays flat
// however many items there are and however large some of them are.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files/interrupt_cleanup.h"

namespace accbridge::parser {

// The workers and the window of results they fill for `count` items. The
// destructor stops the workers and waits for them, however the owner is
// left: a worker finishes the item it holds and starts no other.
// What an item costs while it is converted, waits and is used (the bytes of
// its input, say), known before it is started.
using ItemCost = std::function<std::size_t(std::size_t index)>;

template <typename Result>
class OrderedWork {
 public:
  // Without a cost, items are bounded by the window alone.
  OrderedWork(std::size_t count, unsigned threads,
              std::size_t budget = std::numeric_limits<std::size_t>::max(), ItemCost cost = {})
      : count_(count),
        threads_(std::max(threads, 1U)),
        window_(4 * static_cast<std::size_t>(threads_)),
        budget_(budget),
        cost_(std::move(cost)) {}
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;
  ~OrderedWork() { stop(); }

  // Starts as many workers as the system gives, up to the number asked for;
  // each calls `makeConverter()` once for a converter of its own.
  // `makeConverter` must outlive this object. Returns how many started.
  // The workers never take an interruption signal: the main thread, which
  // holds them off while it moves files into place, is left to act on them.
  template <typename MakeConverter>
  std::size_t startWorkers(MakeConverter& makeConverter) {
    platform::startingThreadsDeafToInterruption([&] {
      for (unsigned i = 0; i < threads_; ++i) {
        try {
          workers_.emplace_back([this, &makeConverter] { work(makeConverter); });
        } catch (const std::system_error&) {
          break;  // as many as the system gives
        }
      }
    });
    return workers_.size();
  }

  // Passes every result to `use(index, result)` in index order, on the
  // calling thread. A converter's exception is rethrown in place of its
  // result.
  template <typename Use>
  void takeInOrder(Use& use) {
    for (std::size_t index = 0; index < count_; ++index) {
      Slot slot = takeNext();
      if (slot.failure) std::rethrow_exception(slot.failure);
      use(index, *slot.result);
      slot.result.reset();
      release(slot.cost);
    }
  }

 private:
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    bool done = false;
    std::size_t cost = 0;  // counted in busy_ from the claim until used
  };

  // Nothing may leave a worker's thread: an exception there would end the
  // process. A failure outside an item breaks the work for the taker.
  template <typename MakeConverter>
  void work(MakeConverter& makeConverter) noexcept {
    try {
      auto convert = makeConverter();
      std::size_t index = 0;
      while (claim(index)) {
        Slot slot;
        try {
          slot.result.emplace(convert(index));
        } catch (...) {
          slot.failure = std::current_exception();
        }
        slot.done = true;
        deliver(index, std::move(slot));
      }
    } catch (...) {
      breakWork(std::current_exception());
    }
  }

  void breakWork(std::exception_ptr failure) noexcept {
    try {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!broken_) broken_ = std::move(failure);
    } catch (...) {
      // the mutex itself failed: nothing more can be told
    }
    changed_.notify_all();
  }

  // The next item to convert, once it is within the window of the one being
  // taken and its cost within what the budget has left; false when the work
  // is stopped or every item is claimed. An item is never held back when
  // nothing else is claimed and unused, so one over the budget alone passes,
  // and the item the taker waits for is always claimed.
  bool claim(std::size_t& index) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t cost = 0;
    changed_.wait(lock, [&] {
      if (stopping_ || next_ >= count_) return true;
      if (next_ >= first_ + window_) return false;
      cost = cost_ ? cost_(next_) : 0;
      return busy_ == 0 || cost <= budget_ - std::min(busy_, budget_);
    });
    if (stopping_ || broken_ || next_ >= count_) return false;
    slots_.emplace_back();  // first: should it throw, no item is left claimed without a slot
    slots_.back().cost = cost;
    busy_ += cost;
    index = next_++;
    return true;
  }

  // An item used: its cost goes back to the budget.
  void release(std::size_t cost) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ -= cost;
    }
    changed_.notify_all();
  }

  void deliver(std::size_t index, Slot slot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.cost = slots_[index - first_].cost;
      slots_[index - first_] = std::move(slot);
    }
    changed_.notify_all();
  }

  // The slot of the item next in order, once its worker is done with it.
  Slot takeNext() {
    Slot slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return (!slots_.empty() && slots_.front().done) || broken_; });
      if (slots_.empty() || !slots_.front().done) std::rethrow_exception(broken_);
      slot = std::move(slots_.front());
      slots_.pop_front();
      ++first_;
    }
    changed_.notify_all();
    return slot;
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  const std::size_t count_;
  const unsigned threads_;
  const std::size_t window_;
  const std::size_t budget_;
  const ItemCost cost_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot> slots_;  // slots_[k] is the item first_ + k
  std::size_t first_ = 0;   // the item to be taken next
  std::size_t next_ = 0;    // the item to be claimed next
  std::size_t busy_ = 0;    // the cost of the items claimed and not yet used
  bool stopping_ = false;
  std::exception_ptr broken_;  // a worker's failure outside any item
  std::vector<std::thread> workers_;
};

// Calls `convert(index)` for every index below `count` on `threads` worker
// threads, each with a converter of its own made by `makeConverter()`, and
// `use(index, result)` on the calling thread in index order. A converter's
// exception is rethrown where its result would have been used. When `use`
// throws, no further item is started; the workers finish the items they
// hold, and the exception passes on once they have stopped. With a cost, the
// items claimed and not yet used cost at most `budget` between them, or are
// a single item (see OrderedWork::claim).
template <typename Result, typename MakeConverter, typename Use>
void convertInOrder(std::size_t count, unsigned threads, MakeConverter makeConverter, Use use,
                    std::size_t budget = std::numeric_limits<std::size_t>::max(),
                    ItemCost cost = {}) {
  OrderedWork<Result> work(count, threads, budget, std::move(cost));
  if (work.startWorkers(makeConverter) == 0) {
    // Not one thread could be started: the work is done here, in order.
    auto convert = makeConverter();
    for (std::size_t index = 0; index < count; ++index) {
      Result result = convert(index);
      use(index, result);
    }
    return;
  }
  work.takeInOrder(use);
}

}  // namespace accbridge::parser
