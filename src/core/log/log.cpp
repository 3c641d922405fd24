#include "core/log/log.h"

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

// "dd.mm.yyyy h:nn:ss.zzz" in local time.
std::u16string time_stamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto secs = floor<seconds>(now);
  const auto ms = duration_cast<milliseconds>(now - secs).count();
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %d:%02d:%02d.%03d", tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return ascii(buf);
}

}  // namespace

Log::Log(Log_view* view) : Log(view, program_dir()) {}

Log::Log(Log_view* view, const std::filesystem::path& dir, Clock clock)
    : path_(dir.empty() ? std::filesystem::path("log.txt") : dir / "log.txt"),
      backup_path_(dir.empty() ? std::filesystem::path("log.bak") : dir / "log.bak"),
      view_(view),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {
  // Rotation is best effort: any failure leaves the old file to be continued.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path_, ec)) {
    const std::uintmax_t size = std::filesystem::file_size(path_, ec);
    if (!ec && size >= kRotateSize) {
      std::filesystem::remove(backup_path_, ec);
      if (!ec) std::filesystem::rename(path_, backup_path_, ec);
    }
  }
  file_ = std::fopen(path_.c_str(), "ab");
}

Log::~Log() {
  if (file_) std::fclose(file_);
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

void Log::record(const std::u16string& message) {
  if (!enabled_) return;
  std::u16string line = u"[";
  line += time_stamp(clock_());
  line += u"]\t";
  line += message;
  if (view_) view_->append_line(line);
  if (!file_) return;
  // The lab's file form ends lines with CR LF on every platform. Each entry is flushed so that
  // a crash loses no line; a failed write turns the file off for the rest of the run.
  const std::string bytes = Ksv::u16_to_utf8(line) + "\r\n";
  const bool ok =
      std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() && std::fflush(file_) == 0;
  if (!ok) {
    std::fclose(file_);
    file_ = nullptr;
  }
}
