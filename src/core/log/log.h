#pragma once
// The event log: time-stamped entries "[dd.mm.yyyy h:nn:ss.zzz]\t<message>" to a view and to
// log.txt in the program's directory (rotated to log.bak at 1 MiB when the log is created, and
// while running once the file passes the running limit, [App] LogMaxMiB). Never throws. GUI
// thread only.
//
// log.txt is never opened through a symbolic link. An entry reaches the file whole or not at
// all (a short write is cut back). When the file stops taking entries, the view gets one line
// and the file-state handler is told the reason, once; later entries try the file again at most
// once a second, and the first that gets through is preceded by a line saying so.

#include <chrono>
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
  // writing false with the system's reason when the file stops taking entries; true (and an
  // empty reason) when it takes them again.
  using File_state_handler = std::function<void(bool writing, const std::u16string& reason)>;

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
  bool file_ok() const { return fd_ >= 0 && !failing_; }
  void set_file_state_handler(File_state_handler h) { on_file_state_ = std::move(h); }
  // The size past which log.txt is rotated to log.bak while running (the start's rule: the old
  // backup goes, the file becomes the backup, a new file starts); 0 never.
  void set_running_limit(std::uintmax_t bytes) { running_limit_ = bytes; }
  static constexpr std::uintmax_t default_running_limit = std::uintmax_t{64} << 20;

 private:
  void record(const std::u16string& message);
  bool open_file();
  bool append(const std::u16string& line);
  void rotate();
  void to_file(const std::u16string& line);

  std::u16string stamped(const std::u16string& message) const;

  std::filesystem::path path_;
  std::filesystem::path backup_path_;
  Log_view* view_ = nullptr;
  bool enabled_ = true;
  int fd_ = -1;
  Clock clock_;
  File_state_handler on_file_state_;
  bool failing_ = false;  // the failure was told; not yet written again
  int error_ = 0;         // errno of the last failed open or write
  std::chrono::system_clock::time_point next_try_{};
  std::uintmax_t running_limit_ = default_running_limit;
  std::uintmax_t size_ = 0;  // of log.txt after the last entry this log wrote
  // The stamp up to its seconds, for the second it was made in: entries come a few a second,
  // and the local time's conversion and formatting cost more than the rest of an entry.
  mutable std::chrono::sys_seconds stamp_second_{};
  mutable std::u16string stamp_prefix_;
};
