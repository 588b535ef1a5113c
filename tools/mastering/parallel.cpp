/*
 * Shares out item numbers through one atomic counter, so a thread that gets short items simply
 * takes more of them. The calling thread works as worker 0 beside the pool, and the mutex guards
 * both the stored exception and the count of finished items.
 */
#include "tools/mastering/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace veridon::edition {

unsigned WorkerCount(unsigned requested) {
  if (requested != 0) return requested;
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& done) {
  ParallelForWorkers(count, threads, [&](std::size_t i, unsigned) { work(i); }, done);
}

void ParallelForWorkers(std::size_t count, unsigned threads,
                        const std::function<void(std::size_t, unsigned)>& work,
                        const std::function<void(std::size_t)>& done) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::exception_ptr error;
  std::size_t finished = 0;
  auto run = [&](unsigned worker) {
    for (;;) {
      if (failed.load()) return;
      // Each number goes to one thread only; the counter may run past count, which ends the loop.
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      try {
        work(i, worker);
      } catch (...) {
        std::lock_guard lock(mutex);
        // Items already running on other threads still finish, and a later exception from them is
        // dropped.
        if (!error) error = std::current_exception();
        failed = true;
        return;
      }
      if (!done) continue;
      std::lock_guard lock(mutex);
      done(++finished);
    }
  };
  // With 3 items and 8 threads, 3 run; with no items, the caller alone runs and returns at once.
  const unsigned n = std::min<std::size_t>(WorkerCount(threads), count == 0 ? 1 : count);
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < n; ++t) pool.emplace_back(run, t);
  run(0);
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace veridon::edition
