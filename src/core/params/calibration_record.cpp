/*
 * Keeps a CSV log of thermometer writes and compares coefficients read back with those sent. A
 * record is first turned into one line, with line breaks inside its texts replaced by blanks. It
 * is then appended through a file descriptor, or, when the file starts with the older header, the
 * whole file is rebuilt with the new line at its end and replaced atomically.
 */
#include "core/params/calibration_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/data/csv_export.h"
#include "core/fileio/atomic_file.h"
#include "core/fileio/load_result.h"
#include "core/fileio/save_result.h"
#include "core/text/numbers.h"
#include "core/text/text.h"

namespace Ksv {

namespace {

// One line per write: a line break inside a message becomes a blank.
std::string one_line(std::string s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      // A CR LF pair counts as one break and gives one blank, not two.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    if (!out.empty()) out += ' ';
    out += v;
  }
  return out;
}

// The old file with the comment column added: an empty field at the end of every line (no record
// holds a line break, so a line is a record).
std::string with_comment_column(const std::string& old) {
  std::string out(calibration_csv_header);
  // Skips the old header unchecked; the caller has already matched it.
  std::size_t pos = calibration_csv_header_v1.size();
  while (pos < old.size()) {
    std::size_t end = old.find("\r\n", pos);
    const bool last = end == std::string::npos;
    if (last) end = old.size();
    out.append(old, pos, end - pos);
    // A row ending in ",ok" becomes ",ok,"; a blank line stays blank, and a last line without CR
    // LF gets one so that the appended record starts on its own line.
    out += end > pos ? ",\r\n" : "\r\n";
    pos = last ? end : end + 2;
  }
  return out;
}

bool starts_with_v1_header(int fd) {
  std::string head(calibration_csv_header_v1.size(), '\0');
  // A file shorter than the header gives a short count and so no match.
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  return n == static_cast<ssize_t>(head.size()) && head == calibration_csv_header_v1;
}

std::string upgrade_and_append(const std::filesystem::path& path, const std::string& line) {
  std::string old;
  if (Load_result read = load_whole_file(path, old); read.failed()) return std::move(read.reason);
  Save_result saved = save_result_of([&] {
    // The old rows and the new record go out in one replacement, so the upgrade needs no separate
    // append.
    write_file_atomic(path, with_comment_column(old) + line);
    return true;
  });
  return std::move(saved.reason);
}

}  // namespace

bool coeffs_match(const std::vector<std::string>& written, const std::vector<std::string>& read) {
  if (read.size() < written.size()) return false;
  for (std::size_t i = 0; i < written.size(); ++i) {
    float w = 0, r = 0;
    if (!str_to_float(written[i], w) || !str_to_float(read[i], r) || w != r) return false;
  }
  return true;
}

std::string calibration_csv_line(const Write_record& r) {
  std::string line = iso_time(r.time.utc_ms, r.time.utc_offset_min);
  line += ',';
  line += u16_to_utf8(hex8(r.address));
  line += ',';
  line += csv_field(one_line(u16_to_utf8(r.what)));
  line += ',';
  line += csv_field(one_line(joined(r.written)));
  line += ',';
  line += csv_field(one_line(joined(r.read_back)));
  line += ',';
  line += csv_field(one_line(r.outcome));
  line += ',';
  line += csv_field(one_line(r.comment));
  line += "\r\n";
  return line;
}

std::string append_calibration_record(const std::filesystem::path& path, const Write_record& r) {
  // Reading is needed too, for the header check below.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && st.st_size == 0) {
    text = calibration_csv_header;
  } else if (starts_with_v1_header(fd)) {
    ::close(fd);
    return upgrade_and_append(path, calibration_csv_line(r));
  }
  text += calibration_csv_line(r);
  std::string error;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so EIO stands in for it and the loop ends.
    if (n <= 0) {
      error = std::strerror(n < 0 ? errno : EIO);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // close can report a write error late, but an earlier error is the one kept.
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

}  // namespace Ksv
