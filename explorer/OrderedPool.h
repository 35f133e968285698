// Runs independent numbered jobs on a pool of threads and hands their
// results back in number order, each as soon as it and all before it are
// done. Memory stays flat in the number of jobs: at most a fixed window of
// finished results waits for its turn, and a worker that runs ahead of the
// window waits too.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kolvar::explorer {

// Finished results allowed to wait per worker thread. The results after a
// job still running wait for it: when the machine has more threads to run
// than cores, the thread of that job may sit out a time slice of a few
// milliseconds, and the others go on only as far as the window lets them
// (256 results a thread: about 2 ms of sweep points).
constexpr size_t kResultsPerThread = 256;
// The most jobs a worker takes at once.
constexpr size_t kMaxChunk = 16;

// Returns the number of threads to use by default: the machine's cores, at
// least 1.
inline int DefaultThreadCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

// What a run of the pool did with its threads, for those who check that the
// threads meet as seldom as the work allows.
struct OrderedPoolCounts {
  size_t chunks = 0;         // chunks of jobs the workers took
  size_t workerWakeups = 0;  // times a worker waiting for room woke up
  size_t workerWakeupsIdle = 0;  // of those, times it found no room and slept again
};

// Runs jobs 0..count−1. `makeJob` is called once per worker thread (on that
// thread) and returns the function that computes one job there, so that each
// thread has its own state. `deliver(index, result)` is called on the calling
// thread in index order. `cancel`, when set by anyone, stops the run: no new
// job starts and no further result is delivered. Returns true iff every
// result was delivered. An exception thrown by a job or by `deliver` stops the run and
// is rethrown here after every worker has ended. `counts`, when given, receives
// what the threads did (see OrderedPoolCounts).
//
// With `threads` ≤ 1 the jobs run on the calling thread itself.
template <typename Result>
bool RunOrdered(size_t count, int threads,
                const std::function<std::function<Result(size_t)>()>& makeJob,
                const std::function<void(size_t, Result&&)>& deliver,
                const std::atomic<bool>* cancel = nullptr, OrderedPoolCounts* counts = nullptr) {
  auto cancelled = [cancel] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
  if (threads <= 1 || count <= 1) {
    std::function<Result(size_t)> job = makeJob();
    for (size_t i = 0; i < count; ++i) {
      if (cancelled()) return false;
      deliver(i, job(i));
    }
    return !cancelled();
  }

  const size_t workers = std::min(static_cast<size_t>(threads), count);
  const size_t window = workers * kResultsPerThread;
  // Jobs are taken in chunks, so that the threads meet once per chunk and
  // not once per job: up to kMaxChunk jobs, fewer when there are few jobs
  // per thread (the first results then come as early as before).
  const size_t chunk = std::clamp<size_t>(count / (workers * 32), 1, kMaxChunk);

  std::vector<std::optional<Result>> waiting(window);
  std::mutex m;
  std::condition_variable ready;  // the next result to deliver arrived, or the run stops
  std::condition_variable room;   // a chunk's room in the window came free, or the run stops
  size_t next = 0;                // the next job to start
  size_t emitted = 0;             // results handed to deliver (and their room freed) so far
  // Who sleeps, so that nobody wakes a thread that has nothing to do: a
  // wake-up costs more than a short job, and waking every waiting worker for
  // each room that only one of them can take makes them fight for the lock.
  bool delivererWaits = false;
  size_t workersWaiting = 0;
  size_t workersCalled = 0;  // of those, how many were woken for a free room and have not yet taken it
  bool stop = false;
  std::exception_ptr failure;
  OrderedPoolCounts seen;

  auto halt = [&](std::exception_ptr e) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (e && !failure) failure = e;
      stop = true;
    }
    ready.notify_all();
    room.notify_all();
  };

  // With the lock held: the chunks whose room in the window is free, the
  // next chunk first.
  auto freeChunks = [&]() -> size_t {
    return next + chunk <= emitted + window ? (emitted + window - next) / chunk : 0;
  };
  // A worker may take the next chunk when its room is free and not promised
  // to a worker woken for it (the woken one would find nothing and sleep again).
  auto mayTake = [&] { return stop || next >= count || freeChunks() > workersCalled; };
  // With the lock held: how many more waiting workers to wake, one for each
  // chunk's room that is free and not yet promised to a woken worker.
  auto workersToCall = [&]() -> size_t {
    if (stop || next >= count) return 0;
    const size_t wanted = std::min(freeChunks(), workersWaiting);
    if (wanted <= workersCalled) return 0;
    const size_t call = wanted - workersCalled;
    workersCalled += call;
    return call;
  };

  auto worker = [&] {
    try {
      std::function<Result(size_t)> job = makeJob();
      std::vector<Result> done;
      done.reserve(chunk);
      for (;;) {
        size_t first = 0, last = 0;
        {
          std::unique_lock<std::mutex> lock(m);
          while (!mayTake()) {
            ++workersWaiting;
            room.wait(lock);
            --workersWaiting;
            if (workersCalled > 0) --workersCalled;
            ++seen.workerWakeups;
            if (!mayTake()) ++seen.workerWakeupsIdle;
          }
          if (stop || next >= count) return;
          first = next;
          last = std::min(count, next + chunk);
          next = last;
          ++seen.chunks;
        }
        for (size_t i = first; i < last; ++i) {
          if (cancelled()) return halt(nullptr);
          done.push_back(job(i));
        }
        bool wake = false;
        {
          std::lock_guard<std::mutex> lock(m);
          for (size_t i = first; i < last; ++i) waiting[i % window].emplace(std::move(done[i - first]));
          wake = delivererWaits && first <= emitted && emitted < last;
        }
        done.clear();
        if (wake) ready.notify_one();
      }
    } catch (...) {
      halt(std::current_exception());
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (size_t t = 0; t < workers; ++t) pool.emplace_back(worker);

  // The results are taken in runs of those already finished, one lock for
  // each run, and delivered outside the lock; their room is given back a
  // chunk at a time, waking one waiting worker per chunk's room.
  std::vector<Result> batch;
  batch.reserve(window);
  size_t delivered = 0;  // results handed to deliver; `emitted` follows a chunk at a time
  auto giveRoom = [&] {
    size_t call = 0;
    {
      std::lock_guard<std::mutex> lock(m);
      emitted = delivered;
      call = workersToCall();
    }
    for (size_t k = 0; k < call; ++k) room.notify_one();
  };
  try {
    bool done = false;
    while (!done) {
      {
        std::unique_lock<std::mutex> lock(m);
        if (emitted >= count) break;
        if (!stop && !waiting[emitted % window].has_value()) {
          delivererWaits = true;
          ready.wait(lock, [&] { return stop || waiting[emitted % window].has_value(); });
          delivererWaits = false;
        }
        if (stop) break;
        for (size_t k = emitted; k < count && k < emitted + window && waiting[k % window].has_value(); ++k) {
          batch.push_back(std::move(*waiting[k % window]));
          waiting[k % window].reset();
        }
      }
      for (Result& r : batch) {
        if (cancelled()) {
          done = true;
          break;
        }
        deliver(delivered, std::move(r));
        ++delivered;
        if (delivered % chunk == 0) giveRoom();
      }
      batch.clear();
      giveRoom();
    }
  } catch (...) {
    halt(std::current_exception());
  }
  {
    std::lock_guard<std::mutex> lock(m);
    emitted = delivered;
    if (emitted < count) stop = true;
  }
  room.notify_all();
  ready.notify_all();
  for (std::thread& t : pool) t.join();
  if (counts != nullptr) *counts = seen;
  if (failure) std::rethrow_exception(failure);
  return emitted == count;
}

}  // namespace kolvar::explorer
