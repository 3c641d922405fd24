/*
 * Queues whole-file writes in a map keyed by path, which one worker thread empties in path order.
 * The destructor sets stop_, and run() ends only once the map is empty.
 */
#include "core/fileio/background_writer.h"

#include <exception>
#include <utility>

namespace Ksv {

Background_writer::Background_writer(Done done, const Durability& durability)
    : done_(std::move(done)), durability_(durability), worker_([this] { run(); }) {}

Background_writer::~Background_writer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();
}

void Background_writer::write(std::filesystem::path file, std::string bytes, bool owner_only) {
  {
    std::lock_guard lock(mutex_);
    jobs_[std::move(file)] = Job{std::move(bytes), owner_only};
  }
  wake_.notify_one();
}

void Background_writer::wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void Background_writer::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopped, everything written
    // Taken out of the map, the job can be written unlocked, and a write() for the same path
    // meanwhile queues a new one.
    auto node = jobs_.extract(jobs_.begin());
    busy_ = true;
    lock.unlock();
    std::string error;
    try {
      write_file_atomic(node.key(), node.mapped().bytes, durability_, node.mapped().owner_only);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Runs unlocked with busy_ still set, so wait() cannot return before the result is told.
    if (done_) done_(node.key(), error);
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace Ksv
