/*
 * Runs convertInOrder with small made-up converters and checks what its caller can observe. The
 * call takes an item count, a thread count, a factory that returns a converter, and a function
 * that uses each result; a budget and a cost function may follow. Converters take an index and may
 * overlap on several threads, while results must be used in index order from 0. The tests make the
 * factory, a converter or the use function throw, then look at which results were used and how far
 * the workers had got.
 */
#include "api/parser/ordered_work.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace accbridge::parser {
namespace {

TEST(ConvertInOrder, UsesEveryResultInIndexOrder) {
  for (unsigned threads : {1U, 2U, 8U}) {
    std::vector<std::size_t> used;
    convertInOrder<std::size_t>(
        500, threads, [] { return [](std::size_t index) { return index * 3; }; },
        [&](std::size_t index, std::size_t result) {
          EXPECT_EQ(result, index * 3);
          used.push_back(index);
        });
    ASSERT_EQ(used.size(), 500U) << threads;
    for (std::size_t i = 0; i < used.size(); ++i) ASSERT_EQ(used[i], i);
  }
}

// A worker whose converter cannot be made must not end the process: its
// failure reaches the caller, after the results delivered before it.
TEST(ConvertInOrder, AWorkerThatCannotMakeItsConverterFailsTheWorkInsteadOfTheProcess) {
  for (unsigned failing : {0U, 1U}) {
    std::atomic<unsigned> made{0};
    std::vector<std::size_t> used;
    try {
      convertInOrder<std::size_t>(
          200, 2,
          [&] {
            // The atomic increment gives each factory call its own number, so exactly one call
            // throws even if both workers make their converters at once.
            if (made++ == failing) throw std::runtime_error("no reader");
            return [](std::size_t index) {
              // At 200 microseconds or more an item, one worker alone needs at least 40 ms for the
              // 200 items, which gives the other time to call the factory.
              std::this_thread::sleep_for(std::chrono::microseconds(200));
              return index;
            };
          },
          [&](std::size_t index, std::size_t) { used.push_back(index); });
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "no reader");
    }
    // How many results came before the failure depends on timing, so only their order from 0
    // without gaps is checked.
    for (std::size_t i = 0; i < used.size(); ++i) ASSERT_EQ(used[i], i);
  }
}

TEST(ConvertInOrder, AFailureOfUseStopsTheWorkAndWorkersStayWithinTheirWindow) {
  std::atomic<std::size_t> started{0};
  std::atomic<std::size_t> furthest{0};
  try {
    convertInOrder<int>(
        10000, 4,
        [&] {
          return [&](std::size_t index) {
            ++started;
            std::size_t seen = furthest.load();
            // Raises the maximum without a lock. A failed exchange reloads seen: with index 9 and
            // seen 5, if another worker stores 12 first, seen becomes 12 and the loop ends.
            while (index > seen && !furthest.compare_exchange_weak(seen, index)) {
            }
            return 0;
          };
        },
        [](std::size_t index, int) {
          if (index == 100) throw std::runtime_error("stop");
        });
    FAIL() << "the failure of use must pass on";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "stop");
  }
  // At most a window (4 per worker) ahead of the item that failed.
  EXPECT_LE(furthest.load(), 100U + 16U);
  // A count is one more than the last index: items 0 to 116 are 117 starts.
  EXPECT_LE(started.load(), 101U + 16U);
}

TEST(ConvertInOrder, AFailureOfUsePassesOnOnlyOnceTheWorkersHaveFinishedTheirItems) {
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  EXPECT_THROW(convertInOrder<int>(
                   100, 4,
                   [&] {
                     return [&](std::size_t) {
                       ++started;
                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                       ++finished;
                       return 0;
                     };
                   },
                   [](std::size_t, int) { throw std::runtime_error("stop"); }),
               std::runtime_error);
  // Without this, the equality below would also hold if no item had run.
  EXPECT_GT(started.load(), 0);
  EXPECT_EQ(finished.load(), started.load());
}

TEST(ConvertInOrder, AConverterFailureIsRethrownWhereItsResultWouldBeUsed) {
  std::vector<std::size_t> used;
  try {
    convertInOrder<int>(
        50, 3,
        [] {
          return [](std::size_t index) {
            // Item 30 may fail on another worker before or after item 7, but 7 comes first in use
            // order, so its error must surface, after results 0 to 6.
            if (index == 7 || index == 30) throw std::runtime_error(std::to_string(index));
            return 1;
          };
        },
        [&](std::size_t index, int) { used.push_back(index); });
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "7");
  }
  EXPECT_EQ(used.size(), 7U);
}

// Items cost what their index says from their conversion's start until
// they are used; however many workers, the items in hand never cost more
// than the budget together, unless one is alone, and one costlier than the
// whole budget still passes.
TEST(ConvertInOrder, ItemsInHandStayWithinTheBudget) {
  const auto cost = [](std::size_t index) -> std::size_t {
    // Items 0, 50, 100 and so on cost 500, five times the budget; the others cost 10 to 70, such
    // as 20 for index 8.
    return index % 50 == 0 ? 500 : 10 + index % 7 * 10;
  };
  for (unsigned threads : {1U, 4U, 16U}) {
    std::mutex mutex;
    std::size_t inHand = 0;
    std::size_t items = 0;
    std::size_t worst = 0;  // the most cost in hand with more than one item
    std::vector<std::size_t> used;
    convertInOrder<std::size_t>(
        300, threads,
        [&] {
          return [&](std::size_t index) {
            {
              std::lock_guard<std::mutex> lock(mutex);
              inHand += cost(index);
              ++items;
              // A lone item may exceed the budget, so it is not recorded; a 500 item sharing the
              // time with another would give at least 510.
              if (items > 1) worst = std::max(worst, inHand);
            }
            // Sleeps after the lock is released, so that conversions can overlap.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            return index;
          };
        },
        [&](std::size_t index, std::size_t result) {
          EXPECT_EQ(result, index);
          used.push_back(index);
          std::lock_guard<std::mutex> lock(mutex);
          // The cost is given back only here, so a converted result still waiting its turn counts
          // as in hand.
          inHand -= cost(index);
          --items;
        },
        100, cost);
    EXPECT_LE(worst, 100U) << threads;
    ASSERT_EQ(used.size(), 300U) << threads;
    for (std::size_t i = 0; i < used.size(); ++i) ASSERT_EQ(used[i], i);
  }
}

}  // namespace
}  // namespace accbridge::parser
