#pragma once
// A service's own messages on stderr. When stderr is the system journal's stream (systemd sets
// $JOURNAL_STREAM to its "device:inode"), each line carries the syslog priority as a "<N>"
// prefix, which the journal takes as the line's level; anywhere else (a terminal, a file) the
// lines go out plain. Never throws; a failed write is dropped.

#include <string_view>

enum class Service_priority { error = 3, warning = 4, notice = 5, info = 6 };

// Whether `fd` is the stream $JOURNAL_STREAM names ("<device>:<inode>", decimal): a stream
// handed on to a child whose stderr went elsewhere no longer matches.
bool is_journal_stream(const char* journal_stream, int fd);

class Service_messages {
 public:
  Service_messages(int fd, bool priority_prefixes) : fd_(fd), prefixes_(priority_prefixes) {}
  // stderr, with prefixes when it is the journal's stream.
  static Service_messages for_stderr();

  bool priority_prefixes() const { return prefixes_; }
  // Each line of `text` as a line of its own, every one with the prefix.
  void write(Service_priority priority, std::string_view text) const;

 private:
  int fd_;
  bool prefixes_;
};
