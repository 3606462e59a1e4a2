#pragma once

// Work on many items in parallel whose results must be used strictly in
// order: worker threads convert items ahead, and the calling thread takes the
// results one by one in index order. Workers run at most a window of items
// ahead of the one being taken, so memory stays flat however many items
// there are.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace accbridge::parser {

// Calls `convert(index)` for every index below `count` on `threads` worker
// threads, each with a converter of its own made by `makeConverter()`, and
// `use(index, result)` on the calling thread in index order. A converter's
// exception is rethrown where its result would have been used. When `use`
// throws, no further item is started; the workers finish the items they
// hold, and the exception passes on once they have stopped.
template <typename Result, typename MakeConverter, typename Use>
void convertInOrder(std::size_t count, unsigned threads, MakeConverter makeConverter, Use use) {
  struct Slot {
    std::optional<Result> result;
    std::exception_ptr failure;
    bool done = false;
  };
  const std::size_t window = 4 * static_cast<std::size_t>(std::max(threads, 1U));
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Slot> slots;  // slots[k] is the item first + k
  std::size_t first = 0;
  std::size_t next = 0;
  bool stopping = false;

  const auto work = [&] {
    auto convert = makeConverter();
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || next >= count || next < first + window; });
        if (stopping || next >= count) return;
        index = next++;
        slots.emplace_back();
      }
      Slot slot;
      try {
        slot.result.emplace(convert(index));
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.done = true;
      {
        std::lock_guard<std::mutex> lock(mutex);
        slots[index - first] = std::move(slot);
      }
      changed.notify_all();
    }
  };

  std::vector<std::thread> workers;
  // Stops and joins the workers however this function is left.
  struct Joiner {
    std::vector<std::thread>& workers;
    std::mutex& mutex;
    std::condition_variable& changed;
    bool& stopping;
    ~Joiner() {
      {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
      }
      changed.notify_all();
      for (std::thread& worker : workers) worker.join();
    }
  } joiner{workers, mutex, changed, stopping};

  for (unsigned i = 0; i < std::max(threads, 1U); ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as the system gives; none means the work is done here
    }
  }
  if (workers.empty()) {
    auto convert = makeConverter();
    for (std::size_t index = 0; index < count; ++index) {
      Result result = convert(index);
      use(index, result);
    }
    return;
  }

  for (std::size_t index = 0; index < count; ++index) {
    Slot slot;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return !slots.empty() && slots.front().done; });
      slot = std::move(slots.front());
      slots.pop_front();
      ++first;
    }
    changed.notify_all();
    if (slot.failure) std::rethrow_exception(slot.failure);
    use(index, *slot.result);
  }
}

}  // namespace accbridge::parser
