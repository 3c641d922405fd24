#pragma once
// Whole files written as write_file_atomic writes them (on the disk before the rename) on a thread
// of its own, so that the caller never waits on the disk. A file asked for again before its write
// began is written once, with the latest bytes. `done` is called on that thread after each write,
// with the failure's text or an empty one; the caller takes it to its own thread.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "core/fileio/atomic_file.h"

namespace Ksv {

class Background_writer {
 public:
  using Done = std::function<void(const std::filesystem::path& file, const std::string& error)>;
  explicit Background_writer(Done done = {}, const Durability& durability = default_durability());
  // Writes what is asked for, then ends.
  ~Background_writer();
  Background_writer(const Background_writer&) = delete;
  Background_writer& operator=(const Background_writer&) = delete;

  // `owner_only` as write_file_atomic has it.
  void write(std::filesystem::path file, std::string bytes, bool owner_only = false);
  // Waits until everything asked for so far is written (and told).
  void wait();

 private:
  struct Job {
    std::string bytes;
    bool owner_only = false;
  };
  void run();

  Done done_;
  const Durability& durability_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<std::filesystem::path, Job> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace Ksv
