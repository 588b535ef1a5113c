// A small pool of std::threads for the mastering's independent work items.
#pragma once

#include <cstddef>
#include <functional>

namespace veridon::edition {

// The number of threads for `requested` (0: one per core).
unsigned WorkerCount(unsigned requested);

// Runs work(i) for every i in [0, count) on `threads` threads (0: one per
// core). Items are taken in ascending order; the first exception thrown by an
// item stops the hand-out of further items and is rethrown here once all
// threads have ended. done(n) is called on the calling thread's behalf under
// a lock after each item, with the number of items finished so far.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work,
                 const std::function<void(std::size_t)>& done = {});

// As ParallelFor; work(i, worker) is also told which of the threads runs it
// (0 to WorkerCount(threads) - 1), so that each thread can gather results of
// its own without a lock. A thread's items are in ascending order.
void ParallelForWorkers(std::size_t count, unsigned threads,
                        const std::function<void(std::size_t, unsigned)>& work,
                        const std::function<void(std::size_t)>& done = {});

}  // namespace veridon::edition
