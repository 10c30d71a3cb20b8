// A few threads for work the serving threads must not wait for (module
// calls, PNG encoding), with a bound on the jobs that wait: a full queue
// refuses more, and the caller answers 503.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tbacq {

class Workers {
 public:
  using Clock = std::chrono::steady_clock;

  Workers(int threads, size_t queue_limit);
  // Stops, waiting for the jobs in progress however long they take.
  ~Workers();
  Workers(const Workers &) = delete;
  Workers &operator=(const Workers &) = delete;

  // Queues a job; false when `queue_limit` jobs wait already or the workers
  // stop. A job must not throw.
  bool TryPost(std::function<void()> job);

  // Takes no more jobs, drops the ones not started, and waits until
  // `deadline` for the ones in progress. True when every thread has ended
  // (they are joined); false when a job still runs: the threads are then left
  // as they are, and the object must not be destroyed.
  bool Stop(Clock::time_point deadline);

 private:
  void Run();

  const size_t queue_limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  int running_threads_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace tbacq
