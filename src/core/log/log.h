#pragma once
// The event log: time-stamped entries "[dd.mm.yyyy h:nn:ss.zzz]\t<message>" to a view and to
// log.txt in the program's directory (rotated to log.bak at 1 MiB when the log is created).
// Never throws. GUI thread only.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

// Where entries are shown (real: the log page's text view). May be absent.
class Log_view {
 public:
  virtual ~Log_view() = default;
  virtual void append_line(const std::u16string& line) = 0;
};

class Log {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // The log file is `dir`/log.txt; an empty dir means the current directory.
  explicit Log(Log_view* view);
  Log(Log_view* view, const std::filesystem::path& dir, Clock clock = {});
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(const std::u16string& message);
  // Byte-string messages (traffic lines); taken as UTF-8.
  void write(const std::string& message);
  void set_enabled(bool on);
  bool enabled() const { return enabled_; }
  void set_view(Log_view* view) { view_ = view; }
  const std::filesystem::path& path() const { return path_; }
  // Whether entries still reach the file.
  bool file_ok() const { return file_ != nullptr; }

 private:
  void record(const std::u16string& message);

  std::filesystem::path path_;
  std::filesystem::path backup_path_;
  Log_view* view_ = nullptr;
  bool enabled_ = true;
  std::FILE* file_ = nullptr;
  Clock clock_;
};
