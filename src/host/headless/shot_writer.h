// Makes the files of a run's shots in the background: the PNGs are encoded on a few threads
// while the machine runs on, and the files are written strictly in the order the shots were
// taken. After a shot that cannot be written, none of the later ones is.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/shot.h"

namespace tarn::host {

class ShotWriter {
 public:
  // `threads` encoders at most, started with the first shot.
  ShotWriter(std::filesystem::path dir, unsigned threads);
  ShotWriter(const ShotWriter&) = delete;
  ShotWriter& operator=(const ShotWriter&) = delete;
  ~ShotWriter();

  // An empty shot to fill, with buffers of an earlier one when there is one to reuse.
  ShotContent Blank();
  // Queues DIR/NAME.*; `line` is the script line the message of a failure names.
  void Submit(std::string name, int line, ShotContent shot);

  // The shots written so far: the first written() ones queued, in order.
  std::size_t written() const { return written_.load(std::memory_order_acquire); }
  // A shot could not be written; the message is then ready (failure()).
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  // "script line N: why" of the first shot that could not be written.
  std::optional<std::string> failure() const;

  // Waits until every shot queued is written or left out after a failure.
  void Finish();

 private:
  struct Job {
    std::string name;
    int line = 0;
    ShotContent shot;
    std::vector<std::uint8_t> png;
    std::string error;  // of the encoding, when it failed
    bool encoded = false;
  };

  void Work();
  // Encodes the next job not yet taken, then writes what is next in order; false when every job
  // is taken. Called with the lock held, which it lets go of while it works.
  bool EncodeNext(std::unique_lock<std::mutex>& lock);
  // Writes the encoded jobs that are next in order; called with the lock held, which it lets go
  // of while it writes.
  void WriteInOrder(std::unique_lock<std::mutex>& lock);

  const std::filesystem::path dir_;
  const unsigned max_threads_;
  std::vector<std::thread> threads_;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_written_;
  std::deque<Job> jobs_;       // every job not yet written, the next to write first
  std::size_t first_job_ = 0;  // the number of the job at the front of jobs_
  std::size_t next_to_encode_ = 0;
  bool writing_ = false;
  bool stopping_ = false;
  std::optional<std::string> failure_;
  std::vector<ShotContent> spare_;  // buffers of written shots, to reuse
  std::atomic<std::size_t> written_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace tarn::host
