/*
 * Ties a directory's life to one object: the constructor creates it under a unique name, and paths
 * taken from the object are usable only until its destructor runs.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with everything in it.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

class Temp_dir {
 public:
  Temp_dir() {
    // Shared by all instances, so two made in the same clock tick, even on different threads,
    // still differ in name.
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("ksv_test_" + std::to_string(::getpid()) + "_" + std::to_string(stamp) + "_" +
             std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~Temp_dir() {
    // With an error_code a failed removal is ignored rather than thrown from the destructor, which
    // would terminate the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the original still uses it.
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};
