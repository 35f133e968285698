// The ordered pool: results come back in job order whatever the threads and
// the jobs' durations, the finished results waiting stay within the window,
// a worker waiting for room is woken only for room it can take, a cancel
// stops the run, and a job's exception reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "explorer/OrderedPool.h"

namespace kolvar::explorer {
namespace {

// A job that takes longer for some numbers, so that later jobs overtake it.
size_t SlowSquare(size_t i) {
  if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return i * i;
}

TEST(OrderedPoolTest, ResultsInJobOrderForAnyThreadCount) {
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    std::vector<size_t> got;
    std::atomic<int> jobsMade{0};
    const std::function<std::function<size_t(size_t)>()> make = [&] {
      ++jobsMade;
      return std::function<size_t(size_t)>(SlowSquare);
    };
    const std::function<void(size_t, size_t&&)> deliver = [&](size_t i, size_t&& r) {
      EXPECT_EQ(i, got.size());
      got.push_back(r);
    };
    ASSERT_TRUE(RunOrdered<size_t>(1000, threads, make, deliver));
    ASSERT_EQ(got.size(), 1000u);
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i * i) << i;
    EXPECT_EQ(jobsMade.load(), threads);  // one job state per thread
  }
}

TEST(OrderedPoolTest, WaitingResultsStayWithinTheWindow) {
  // The emitter is slow; the workers must not run ahead of it by more than
  // the window, whatever the number of jobs.
  constexpr int kThreads = 4;
  std::atomic<size_t> started{0};
  size_t emitted = 0, worstLead = 0;
  const std::function<std::function<size_t(size_t)>()> make = [&] {
    return std::function<size_t(size_t)>([&](size_t i) {
      ++started;
      return i;
    });
  };
  const std::function<void(size_t, size_t&&)> deliver = [&](size_t, size_t&&) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    ++emitted;
    worstLead = std::max(worstLead, started.load() - emitted);
  };
  ASSERT_TRUE(RunOrdered<size_t>(5000, kThreads, make, deliver));
  EXPECT_LE(worstLead, kThreads * kResultsPerThread);
  EXPECT_GT(worstLead, 0u);
}

TEST(OrderedPoolTest, AWorkerIsWokenOnlyForRoomItCanTake) {
  // The emitter is slow, so the workers keep filling the window and wait
  // for room. Room comes back a result at a time but a worker takes a
  // chunk: waking every waiting worker for each result (they wake, find
  // no chunk's room and sleep again) makes them fight for the lock; on
  // many cores the run then takes many times as long as on a few. A
  // worker may wake for nothing only when another took the room first.
  for (int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const std::function<std::function<size_t(size_t)>()> make = [] {
      return std::function<size_t(size_t)>([](size_t i) { return i; });
    };
    size_t emitted = 0;
    const std::function<void(size_t, size_t&&)> deliver = [&](size_t i, size_t&& r) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
      while (std::chrono::steady_clock::now() < until) {
      }
      EXPECT_EQ(r, i);
      ++emitted;
    };
    OrderedPoolCounts counts;
    ASSERT_TRUE(RunOrdered<size_t>(20000, threads, make, deliver, nullptr, &counts));
    EXPECT_EQ(emitted, 20000u);
    EXPECT_EQ(counts.chunks, (20000 + kMaxChunk - 1) / kMaxChunk);
    // The window did fill: the workers had to wait.
    EXPECT_GT(counts.workerWakeups, counts.chunks / 2);
    EXPECT_LE(counts.workerWakeups, counts.chunks + counts.workerWakeupsIdle + threads);
    EXPECT_LE(counts.workerWakeupsIdle, static_cast<size_t>(threads));
  }
}

TEST(OrderedPoolTest, CancelStopsTheRun) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    std::atomic<bool> cancel{false};
    std::atomic<size_t> ran{0};
    size_t emitted = 0;
    const std::function<std::function<size_t(size_t)>()> make = [&] {
      return std::function<size_t(size_t)>([&](size_t i) {
        ++ran;
        return i;
      });
    };
    const std::function<void(size_t, size_t&&)> deliver = [&](size_t i, size_t&&) {
      ++emitted;
      if (i == 99) cancel = true;
    };
    EXPECT_FALSE(RunOrdered<size_t>(1000000, threads, make, deliver, &cancel));
    EXPECT_EQ(emitted, 100u);
    EXPECT_LT(ran.load(), 100u + threads * kResultsPerThread + threads);
  }
}

TEST(OrderedPoolTest, JobExceptionReachesTheCaller) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    const std::function<std::function<int(size_t)>()> make = [] {
      return std::function<int(size_t)>([](size_t i) {
        if (i == 500) throw std::runtime_error("point 500");
        return 0;
      });
    };
    size_t emitted = 0;
    const std::function<void(size_t, int&&)> deliver = [&](size_t, int&&) { ++emitted; };
    try {
      RunOrdered<int>(10000, threads, make, deliver);
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "point 500");
    }
    EXPECT_LE(emitted, 500u);
  }
}

}  // namespace
}  // namespace kolvar::explorer
