// A recording started from the page: the frames a live camera grabs, N of
// them or for T seconds, written by a Recorder into a folder that replays as a
// simulated camera. The camera thread offers each frame it grabs and never
// waits: a writer thread of the recording's own encodes and writes the
// frames, and a frame that finds the writer's queue full (a disk or an
// encoder slower than the camera) is counted as skipped, not waited for, so
// the live image and the parameter calls go on at the camera's pace.
//
// Thread-safety: every public member may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tbacq/Recorder.h"
#include "tbacq/view/RecordFolder.h"

namespace tbacq {

class Frame;

struct RecordingStatus {
  enum class State { kRecording, kFinishing, kDone, kFailed };
  State state = State::kRecording;
  std::string folder;  // the name the page gave
  std::string path;    // where the frames go
  std::optional<uint64_t> target_frames;
  std::optional<double> target_seconds;
  uint64_t taken = 0;       // frames offered and queued
  uint64_t written = 0;     // frames in the folder
  uint64_t skipped = 0;     // frames grabbed meanwhile that the writer could not keep up with
  double seconds = 0;       // from the start to the last frame taken (or to now while recording)
  std::string camera_file;  // once written
  std::string error;        // of a failed recording
};

const char *StateName(RecordingStatus::State state);

class LiveRecording {
 public:
  using Clock = std::chrono::steady_clock;

  // Frames that may wait for the writer: this many bytes of them, and two
  // frames at least, whatever their size.
  static constexpr size_t kQueueBytes = size_t{128} << 20;

  // Creates the folder (new or empty); throws ToolError as Recorder does.
  // Exactly one of `frames` and `seconds` is given.
  LiveRecording(RecordFolder folder, std::optional<uint64_t> frames, std::optional<double> seconds);
  // Waits for the writer, however long it takes.
  ~LiveRecording();
  LiveRecording(const LiveRecording &) = delete;
  LiveRecording &operator=(const LiveRecording &) = delete;

  // The camera the frames come from; before the first Offer. Throws ToolError.
  void Begin(const RecordedCamera &camera);
  // A frame the camera grabbed; false once the recording takes no more
  // (its frames or its time are done, or it was stopped). Never waits.
  bool Offer(const std::shared_ptr<const Frame> &frame);
  // Takes no more frames; the writer writes what is queued (nothing more with
  // `drop_queued`) and then the camera file.
  void Stop(bool drop_queued = false);
  // Waits until the camera file is written or the recording failed, at most
  // until `deadline`; true when it is over.
  bool WaitDone(Clock::time_point deadline);

  RecordingStatus Status() const;
  const std::string &path() const { return status_.path; }

 private:
  void Write();
  void EndTaking();  // under mutex_

  Recorder recorder_;  // the writer thread's alone once it runs
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_cv_;
  std::deque<std::shared_ptr<const Frame>> queue_;
  size_t queued_bytes_ = 0;
  bool taking_ = true;
  bool drop_queued_ = false;
  bool begun_ = false;
  RecordingStatus status_;
  std::optional<Clock::time_point> first_grab_;                // when the recording began
  std::optional<Clock::time_point> first_taken_, last_taken_;  // grab times of the frames taken
  std::thread writer_;
};

}  // namespace tbacq
