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

// Finished results allowed to wait per worker thread.
constexpr size_t kResultsPerThread = 64;
// The most jobs a worker takes at once.
constexpr size_t kMaxChunk = 16;

// Returns the number of threads to use by default: the machine's cores, at
// least 1.
inline int DefaultThreadCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

// Runs jobs 0..count−1. `makeJob` is called once per worker thread (on that
// thread) and returns the function that computes one job there, so that each
// thread has its own state. `deliver(index, result)` is called on the calling
// thread in index order. `cancel`, when set by anyone, stops the run: no new
// job starts and no further result is delivered. Returns true iff every
// result was delivered. An exception thrown by a job or by `deliver` stops the run and
// is rethrown here after every worker has ended.
//
// With `threads` ≤ 1 the jobs run on the calling thread itself.
template <typename Result>
bool RunOrdered(size_t count, int threads,
                const std::function<std::function<Result(size_t)>()>& makeJob,
                const std::function<void(size_t, Result&&)>& deliver,
                const std::atomic<bool>* cancel = nullptr) {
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
  std::vector<std::optional<Result>> waiting(window);
  std::mutex m;
  std::condition_variable ready;  // a result arrived or the run stops
  std::condition_variable room;   // the window moved or the run stops
  size_t next = 0;                // the next job to start
  size_t emitted = 0;             // results handed to deliver so far
  // Who sleeps, so that nobody wakes a thread that is not waiting: a wake-up
  // costs more than a short job.
  bool delivererWaits = false;
  size_t workersWaiting = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto halt = [&](std::exception_ptr e) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (e && !failure) failure = e;
      stop = true;
    }
    ready.notify_all();
    room.notify_all();
  };

  // Jobs are taken in chunks, so that the threads meet once per chunk and
  // not once per job: up to kMaxChunk jobs, fewer when there are few jobs
  // per thread (the first results then come as early as before).
  const size_t chunk = std::clamp<size_t>(count / (workers * 32), 1, kMaxChunk);

  auto worker = [&] {
    try {
      std::function<Result(size_t)> job = makeJob();
      std::vector<Result> done;
      done.reserve(chunk);
      for (;;) {
        size_t first = 0, last = 0;
        {
          std::unique_lock<std::mutex> lock(m);
          auto may = [&] { return stop || next >= count || next + chunk <= emitted + window; };
          if (!may()) {
            ++workersWaiting;
            room.wait(lock, may);
            --workersWaiting;
          }
          if (stop || next >= count) return;
          first = next;
          last = std::min(count, next + chunk);
          next = last;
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
  // each run, and delivered outside the lock.
  std::vector<Result> batch;
  batch.reserve(window);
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
        deliver(emitted, std::move(r));
        bool wake = false;
        {
          std::lock_guard<std::mutex> lock(m);
          ++emitted;
          wake = workersWaiting > 0;
        }
        if (wake) room.notify_all();
      }
      batch.clear();
    }
  } catch (...) {
    halt(std::current_exception());
  }
  {
    std::lock_guard<std::mutex> lock(m);
    if (emitted < count) stop = true;
  }
  room.notify_all();
  ready.notify_all();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return emitted == count;
}

}  // namespace kolvar::explorer
