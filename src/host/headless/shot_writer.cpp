#include "host/headless/shot_writer.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "host/common/png.h"
#include "platform/vga/picture.h"

namespace tarn::host {

ShotWriter::ShotWriter(std::filesystem::path dir, unsigned threads)
    : dir_(std::move(dir)), max_threads_(std::max(threads, 1u)) {
  // The first encoder starts at once and readies buffers for the first shots meanwhile, so
  // taking a shot copies into memory already there.
  try {
    threads_.emplace_back([this] {
      std::vector<ShotContent> ready(2);
      for (auto& shot : ready)
        shot.pixels.reserve(platform::Picture::kMaxWidth * platform::Picture::kHeight);
      {
        std::lock_guard lock(mutex_);
        for (auto& shot : ready) spare_.push_back(std::move(shot));
      }
      Work();
    });
  } catch (const std::system_error&) {  // the first shot starts one, or is made in place
  }
}

ShotWriter::~ShotWriter() {
  Finish();
}

ShotContent ShotWriter::Blank() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  ShotContent shot = std::move(spare_.back());
  spare_.pop_back();
  return shot;
}

void ShotWriter::Submit(std::string name, int line, ShotContent shot) {
  {
    std::lock_guard lock(mutex_);
    Job& job = jobs_.emplace_back();
    job.name = std::move(name);
    job.line = line;
    job.shot = std::move(shot);
  }
  // One more encoder for each shot queued, up to the most: a short run starts few threads.
  if (threads_.size() < max_threads_) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) {  // no thread to be had: the shot is made here and now
        std::unique_lock lock(mutex_);
        while (EncodeNext(lock)) {
        }
        return;
      }
    }
  }
  work_ready_.notify_one();
}

std::optional<std::string> ShotWriter::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void ShotWriter::Finish() {
  {
    std::unique_lock lock(mutex_);
    all_written_.wait(lock, [&] { return jobs_.empty(); });
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
  stopping_ = false;
}

void ShotWriter::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock,
                     [&] { return stopping_ || next_to_encode_ < first_job_ + jobs_.size(); });
    if (!EncodeNext(lock)) return;  // stopping, and nothing left
  }
}

bool ShotWriter::EncodeNext(std::unique_lock<std::mutex>& lock) {
  if (next_to_encode_ == first_job_ + jobs_.size()) return false;
  // Jobs behind the next one to write stay where they are in the deque while others are
  // added or written.
  Job& job = jobs_[next_to_encode_++ - first_job_];
  const bool skip = failed_.load(std::memory_order_relaxed);
  lock.unlock();
  if (!skip) {
    EncodePng(job.shot.pixels, job.shot.width, platform::Picture::kHeight, job.png, &job.error);
  }
  lock.lock();
  job.encoded = true;
  if (!writing_) WriteInOrder(lock);
  return true;
}

void ShotWriter::WriteInOrder(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  while (!jobs_.empty() && jobs_.front().encoded) {
    Job& job = jobs_.front();
    const bool skip = failed_.load(std::memory_order_relaxed);
    lock.unlock();
    bool ok = false;
    std::string error = job.error;
    if (!skip && error.empty()) ok = WriteShotFiles(dir_, job.name, job.png, job.shot, error);
    lock.lock();
    if (!skip && !ok) {
      failure_ = "script line " + std::to_string(job.line) + ": " + error;
      failed_.store(true, std::memory_order_release);
    }
    spare_.push_back(std::move(job.shot));
    jobs_.pop_front();
    ++first_job_;
    if (ok) written_.fetch_add(1, std::memory_order_release);
  }
  writing_ = false;
  if (jobs_.empty()) all_written_.notify_all();
}

}  // namespace tarn::host
