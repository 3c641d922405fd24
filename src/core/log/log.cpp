#include "core/log/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/log/helper.h"
#include "core/text/text.h"

namespace {

constexpr std::uintmax_t kRotateSize = 0x100000;  // 1 MiB

std::u16string ascii(const char* s) {
  std::u16string out;
  for (; *s; ++s) out.push_back(static_cast<char16_t>(*s));
  return out;
}

// "dd.mm.yyyy h:nn:ss." of a second in local time.
std::u16string second_stamp(std::chrono::sys_seconds secs) {
  const std::time_t t = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d.", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return ascii(buf);
}

}  // namespace

Log::Log(Log_view* view) : Log(view, program_dir()) {}

Log::Log(Log_view* view, const std::filesystem::path& dir, Clock clock)
    : path_(dir.empty() ? std::filesystem::path("log.txt") : dir / "log.txt"),
      backup_path_(dir.empty() ? std::filesystem::path("log.bak") : dir / "log.bak"),
      view_(view),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {
  // Rotation is best effort: any failure leaves the old file to be continued. A link is not a
  // regular file here (symlink_status), so it is neither rotated nor followed.
  std::error_code ec;
  if (std::filesystem::symlink_status(path_, ec).type() == std::filesystem::file_type::regular) {
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    if (!ec && size >= kRotateSize) rotate();
  }
  open_file();
}

void Log::rotate() {
  std::error_code ec;
  std::filesystem::remove(backup_path_, ec);  // a link named log.bak goes, not its target
  if (!ec) std::filesystem::rename(path_, backup_path_, ec);
}

Log::~Log() {
  if (fd_ >= 0) ::close(fd_);
}

bool Log::open_file() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = errno;
  return fd_ >= 0;
}

void Log::write(const std::u16string& message) { record(message); }

void Log::write(const std::string& message) { record(Ksv::utf8_to_u16(message)); }

void Log::set_enabled(bool on) {
  if (on == enabled_) return;
  if (on) {
    enabled_ = true;
    record(u"log enabled");
  } else {
    record(u"log disabled");
    enabled_ = false;
  }
}

std::u16string Log::stamped(const std::u16string& message) const {
  // "[dd.mm.yyyy h:nn:ss.zzz]\t" in local time.
  using namespace std::chrono;
  const system_clock::time_point now = clock_();
  const auto secs = floor<seconds>(now);
  if (secs != stamp_second_ || stamp_prefix_.empty()) {
    stamp_second_ = secs;
    stamp_prefix_ = second_stamp(secs);
  }
  const auto ms = static_cast<int>(duration_cast<milliseconds>(now - secs).count());
  std::u16string line;
  line.reserve(stamp_prefix_.size() + message.size() + 7);
  line += u'[';
  line += stamp_prefix_;
  line += static_cast<char16_t>(u'0' + ms / 100);
  line += static_cast<char16_t>(u'0' + ms / 10 % 10);
  line += static_cast<char16_t>(u'0' + ms % 10);
  line += u"]\t";
  line += message;
  return line;
}

void Log::record(const std::u16string& message) {
  if (!enabled_) return;
  const std::u16string line = stamped(message);
  if (view_) view_->append_line(line);
  to_file(line);
}

bool Log::append(const std::u16string& line) {
  // The lab's file form ends lines with CR LF on every platform. One write per entry, straight
  // to the file, so that a crash loses no line; a short write (full disk, size limit) is cut
  // back, so the file never ends in half a line.
  const std::string bytes = Ksv::u16_to_utf8(line) + "\r\n";
  const off_t before = ::lseek(fd_, 0, SEEK_END);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      if (done > 0 && before >= 0 && ::ftruncate(fd_, before) != 0) {
        // Nothing more to do: the next whole line still starts after the cut-off piece.
      }
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (before >= 0) size_ = static_cast<std::uintmax_t>(before) + bytes.size();
  return true;
}

void Log::to_file(const std::u16string& line) {
  using namespace std::chrono;
  if (failing_ && clock_() < next_try_) return;
  const bool ok = (fd_ >= 0 || open_file()) && append(line);
  if (ok && running_limit_ != 0 && size_ >= running_limit_) {
    // The entry that passed the limit ends log.txt; the next starts the new file. Best effort,
    // as at start: a failed rename goes on with the old file. A link put in place of log.txt
    // meanwhile is not a regular file and is left alone.
    std::error_code ec;
    if (std::filesystem::symlink_status(path_, ec).type() == std::filesystem::file_type::regular) {
      ::close(fd_);
      fd_ = -1;
      rotate();
      size_ = 0;
      open_file();
    }
  }
  if (ok) {
    if (!failing_) return;
    failing_ = false;
    // Said after the entry that got through, in the view and in the file.
    const std::u16string again = stamped(u"log file written again");
    if (view_) view_->append_line(again);
    append(again);
    if (on_file_state_) on_file_state_(true, {});
    return;
  }
  next_try_ = clock_() + seconds(1);
  if (failing_) return;
  failing_ = true;
  const std::string why = std::system_category().message(error_);
  const std::u16string reason = Ksv::utf8_to_u16(why);
  if (view_) view_->append_line(stamped(u"log file not written: " + reason));
  if (on_file_state_) on_file_state_(false, reason);
}
