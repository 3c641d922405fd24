/*
 * Prints messages line by line to a file descriptor, each line led by a "<N>" priority when the
 * descriptor is the journal's stream. for_stderr settles that once, by comparing the device and
 * inode in $JOURNAL_STREAM with what fstat reports, and write then only reads the stored answer.
 */
#include "core/service/service_messages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool is_journal_stream(const char* journal_stream, int fd) {
  if (journal_stream == nullptr) return false;
  const char* end = journal_stream + std::strlen(journal_stream);
  const char* colon = std::strchr(journal_stream, ':');
  if (colon == nullptr) return false;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  const auto d = std::from_chars(journal_stream, colon, dev);
  const auto i = std::from_chars(colon + 1, end, ino);
  // Each number must use up its whole part: "8:12x" leaves i.ptr short of end and so is no match.
  if (d.ec != std::errc() || d.ptr != colon || i.ec != std::errc() || i.ptr != end) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_dev) == dev &&
         static_cast<std::uint64_t>(st.st_ino) == ino;
}

Service_messages Service_messages::for_stderr() {
  return Service_messages(STDERR_FILENO,
                          is_journal_stream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO));
}

void Service_messages::write(Service_priority priority, std::string_view text) const {
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "<%d>", static_cast<int>(priority));
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t from = 0;
  // Runs once even for empty text, which gives one empty line. A final newline adds no further
  // line: "a\n" leaves from at 2, the size.
  do {
    std::size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    if (prefixes_) out += prefix;
    out.append(text.substr(from, to - from));
    out += '\n';
    from = to + 1;
  } while (from < text.size());
  // One write for the whole message, so that lines of two writers do not interleave.
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}
