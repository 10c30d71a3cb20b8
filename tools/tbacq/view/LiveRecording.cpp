#include "tbacq/view/LiveRecording.h"

#include <algorithm>

#include "tbacq/ToolError.h"
#include "tbacq/view/LiveCamera.h"

namespace tbacq {

const char *StateName(RecordingStatus::State state) {
  switch (state) {
    case RecordingStatus::State::kRecording:
      return "recording";
    case RecordingStatus::State::kFinishing:
      return "finishing";
    case RecordingStatus::State::kDone:
      return "done";
    case RecordingStatus::State::kFailed:
      return "failed";
  }
  return "failed";
}

LiveRecording::LiveRecording(RecordFolder folder, std::optional<uint64_t> frames, std::optional<double> seconds)
    : recorder_(folder.path) {
  status_.folder = std::move(folder.name);
  status_.path = std::move(folder.path);
  status_.target_frames = frames;
  status_.target_seconds = seconds;
}

LiveRecording::~LiveRecording() {
  Stop();
  if (writer_.joinable()) writer_.join();
}

void LiveRecording::Begin(const RecordedCamera &camera) {
  recorder_.Begin(camera);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (begun_) return;
  begun_ = true;
  first_grab_ = Clock::now();
  writer_ = std::thread([this] { Write(); });
}

void LiveRecording::EndTaking() {
  if (!taking_) return;
  taking_ = false;
  if (status_.state == RecordingStatus::State::kRecording) status_.state = RecordingStatus::State::kFinishing;
  wake_.notify_all();
}

bool LiveRecording::Offer(const std::shared_ptr<const Frame> &frame) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!taking_ || !begun_) return taking_;
  const Clock::time_point grabbed = frame->grabbed();
  if (status_.target_seconds &&
      std::chrono::duration<double>(grabbed - *first_grab_).count() >= *status_.target_seconds) {
    EndTaking();
    return false;
  }
  const size_t bytes = frame->image().samples.size();
  if (queue_.size() >= 2 && queued_bytes_ + bytes > kQueueBytes) {
    ++status_.skipped;
    return true;
  }
  queue_.push_back(frame);
  queued_bytes_ += bytes;
  ++status_.taken;
  if (!first_taken_) first_taken_ = grabbed;
  last_taken_ = grabbed;
  wake_.notify_all();
  if (status_.target_frames && status_.taken >= *status_.target_frames) {
    EndTaking();
    return false;
  }
  return true;
}

void LiveRecording::Stop(bool drop_queued) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (drop_queued) drop_queued_ = true;
  EndTaking();
  if (!begun_ && status_.state != RecordingStatus::State::kFailed) {
    // Never begun (the camera closed first): nothing will be written.
    status_.state = RecordingStatus::State::kFailed;
    status_.error = "the camera closed before the recording began";
    done_cv_.notify_all();
  }
}

bool LiveRecording::WaitDone(Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  return done_cv_.wait_until(lock, deadline, [this] {
    return status_.state == RecordingStatus::State::kDone || status_.state == RecordingStatus::State::kFailed;
  });
}

RecordingStatus LiveRecording::Status() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  RecordingStatus status = status_;
  if (first_grab_) {
    const Clock::time_point end =
        status.state == RecordingStatus::State::kRecording ? Clock::now() : (last_taken_ ? *last_taken_ : *first_grab_);
    status.seconds = std::max(0.0, std::chrono::duration<double>(end - *first_grab_).count());
  }
  return status;
}

void LiveRecording::Write() {
  std::string failure;
  for (;;) {
    std::shared_ptr<const Frame> frame;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto ready = [this] { return !queue_.empty() || !taking_; };
      if (status_.target_seconds && taking_) {
        const auto end = *first_grab_ + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(*status_.target_seconds));
        // A camera that delivers nothing still ends a timed recording.
        if (!wake_.wait_until(lock, end, ready)) EndTaking();
      } else {
        wake_.wait(lock, ready);
      }
      if (drop_queued_ || !failure.empty()) {
        queue_.clear();
        queued_bytes_ = 0;
      }
      if (queue_.empty()) {
        if (!taking_) break;
        continue;
      }
      frame = std::move(queue_.front());
      queue_.pop_front();
      queued_bytes_ -= frame->image().samples.size();
    }
    try {
      recorder_.Add(frame->image(), frame->bits());
      const std::lock_guard<std::mutex> lock(mutex_);
      ++status_.written;
    } catch (const std::exception &error) {
      // A full disk or a frame of another format (a change of resolution
      // meanwhile): the recording ends with what it has.
      const std::lock_guard<std::mutex> lock(mutex_);
      failure = error.what();
      EndTaking();
    }
  }
  // The camera file for the frames written, as `tbacq record` does when a run
  // ends early.
  std::optional<double> fps;
  std::string camera_file, finish_failure;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (status_.taken >= 2 && first_taken_ && last_taken_) {
      // The rate the recorded frames came at.
      const double seconds = std::chrono::duration<double>(*last_taken_ - *first_taken_).count();
      if (seconds > 0) fps = static_cast<double>(status_.taken - 1) / seconds;
    }
  }
  try {
    camera_file = recorder_.Finish(fps);
  } catch (const std::exception &error) {
    finish_failure = error.what();
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  status_.camera_file = camera_file;
  if (!failure.empty() || !finish_failure.empty()) {
    status_.state = RecordingStatus::State::kFailed;
    status_.error = failure.empty() ? finish_failure : failure;
  } else {
    status_.state = RecordingStatus::State::kDone;
  }
  done_cv_.notify_all();
}

}  // namespace tbacq
