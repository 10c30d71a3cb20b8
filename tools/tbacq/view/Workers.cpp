#include "tbacq/view/Workers.h"

namespace tbacq {

Workers::Workers(int threads, size_t queue_limit) : queue_limit_(queue_limit) {
  running_threads_ = threads;
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

Workers::~Workers() {
  Stop(Clock::time_point::max());
}

bool Workers::TryPost(std::function<void()> job) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || queue_.size() >= queue_limit_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void Workers::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job holds goes before the next one is taken
    lock.lock();
  }
  --running_threads_;
  ended_.notify_all();
}

bool Workers::Stop(Clock::time_point deadline) {
  std::deque<std::function<void()>> dropped;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    wake_.notify_all();
    if (!ended_.wait_until(lock, deadline, [this] { return running_threads_ == 0; })) return false;
  }
  for (std::thread &thread : threads_)
    if (thread.joinable()) thread.join();
  return true;
}

}  // namespace tbacq
