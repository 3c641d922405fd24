#include "hid/hidapi_device.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/text/text.h"

namespace {
// Short enough that a write waits only a few milliseconds for the read in progress to end.
constexpr int read_timeout_ms = 10;
// A write that has not been carried out by then counts as failed: the GUI never hangs.
constexpr auto write_wait = std::chrono::seconds(2);

}  // namespace

std::u16string hid_text(const wchar_t* s) {
  std::u16string out;
  if (!s) return out;
  for (; *s; ++s) {
    const auto c = static_cast<std::uint32_t>(*s);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c <= 0xFFFF ? c : 0xFFFD);
    }
  }
  return out;
}

struct Hidapi_device::Session {
  struct Write_job {
    std::vector<std::uint8_t> report;
    std::promise<bool> result;
    std::u16string error;  // hid_error when it failed; set before the result
  };

  hid_device* handle = nullptr;
  Hidapi_device* owner = nullptr;  // GUI thread only; cleared at close
  std::thread worker;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Write_job>> writes;  // guarded by mutex
  bool stop = false;                              // guarded by mutex
  std::atomic<int> queued{0};                     // reports posted, not yet delivered
  std::atomic<int> limit{64};

  void run(std::weak_ptr<Session> self, QObject* context, std::size_t read_size);
};

void Hidapi_device::Session::run(std::weak_ptr<Session> self, QObject* context,
                                 std::size_t read_size) {
  std::vector<unsigned char> buf(read_size);
  bool read_failed = false;
  for (;;) {
    std::deque<std::shared_ptr<Write_job>> jobs;
    {
      std::unique_lock lock(mutex);
      if (read_failed) wake.wait(lock, [&] { return stop || !writes.empty(); });
      if (stop) break;
      jobs.swap(writes);
    }
    for (const auto& job : jobs) {
      const int n = hid_write(handle, job->report.data(), job->report.size());
      // Taken here: only the thread that owns the handle may ask hidapi about it.
      if (n <= 0) job->error = hid_text(hid_error(handle));
      job->result.set_value(n > 0);
    }
    if (read_failed) continue;
    const int n = hid_read_timeout(handle, buf.data(), buf.size(), read_timeout_ms);
    if (n < 0) {
      read_failed = true;
      QMetaObject::invokeMethod(
          context,
          [self, reason = hid_text(hid_error(handle))] {
            if (const auto s = self.lock(); s && s->owner) s->owner->on_read_error(reason);
          },
          Qt::QueuedConnection);
    } else if (n > 0) {
      // Like a full input buffer: reports beyond the limit are lost, never the GUI's memory.
      if (queued.load() >= limit.load()) continue;
      ++queued;
      QMetaObject::invokeMethod(
          context,
          [self, bytes = std::vector<std::uint8_t>(buf.begin(), buf.begin() + n)] {
            if (const auto s = self.lock()) {
              --s->queued;
              if (s->owner) s->owner->on_report(bytes.data(), bytes.size());
            }
          },
          Qt::QueuedConnection);
    }
  }
  // Jobs handed over after the stop fail.
  std::lock_guard lock(mutex);
  for (const auto& job : writes) job->result.set_value(false);
  writes.clear();
  hid_close(handle);
  handle = nullptr;
}

Hidapi_device::Hidapi_device(const Hid_entry& entry, const Report_lengths& lengths,
                             QObject* context)
    : entry_(entry), lengths_(lengths), context_(context) {}

Hidapi_device::~Hidapi_device() { close(); }

bool Hidapi_device::open(std::u16string& error, bool& permission_denied) {
  permission_denied = false;
  if (session_) return true;
  // Every copy of the program locks the node before it opens it, whatever its folder: one
  // process at a time talks to an adapter, and two never interleave their requests on it.
  int lock_error = 0;
  Journal_lock node_lock = Journal_lock::take_existing(entry_.path, lock_error);
  if (!node_lock.held()) {
    permission_denied = lock_error == EACCES || lock_error == EPERM;
    if (lock_error == EWOULDBLOCK)
      error = u"in use by another running program (ksvmon or ksvmon-recorder)";
    else
      error = Ksv::utf8_to_u16(std::strerror(lock_error));
    return false;
  }
  hid_device* h = hid_open_path(entry_.path.c_str());
  if (!h) {
    const int err = errno;
    permission_denied = err == EACCES || err == EPERM ||
                        (::access(entry_.path.c_str(), R_OK | W_OK) != 0 && errno == EACCES);
    error = hid_text(hid_error(nullptr));
    if (error.empty()) error = u"open failed";
    return false;
  }
  auto s = std::make_shared<Session>();
  s->handle = h;
  s->owner = this;
  s->limit = input_buffers_;
  error_delivered_ = false;
  // The id byte in front of unnumbered reports is not read back: one byte of room to spare.
  const std::size_t read_size = std::max<std::size_t>(lengths_.input, fallback_report_length) + 1;
  s->worker = std::thread(&Session::run, s.get(), std::weak_ptr<Session>(s), context_, read_size);
  session_ = std::move(s);
  node_lock_ = std::move(node_lock);
  return true;
}

void Hidapi_device::close() {
  if (!session_) return;
  const std::shared_ptr<Session> s = std::move(session_);
  s->owner = nullptr;
  {
    std::lock_guard lock(s->mutex);
    s->stop = true;
  }
  s->wake.notify_all();
  s->worker.join();
  node_lock_ = Journal_lock{};
}

void Hidapi_device::removed() {
  if (session_ && !error_delivered_) on_read_error(u"device removed");
}

bool Hidapi_device::write_report(const std::uint8_t* data, std::size_t length) {
  if (!session_ || !data || length == 0) return false;
  auto job = std::make_shared<Session::Write_job>();
  job->report.assign(data, data + length);
  std::future<bool> result = job->result.get_future();
  {
    std::lock_guard lock(session_->mutex);
    if (session_->stop) return false;
    session_->writes.push_back(job);
  }
  session_->wake.notify_all();
  if (result.wait_for(write_wait) != std::future_status::ready) {
    failure_reason_ = u"no answer from the device's thread";
    return false;
  }
  if (result.get()) return true;
  failure_reason_ = job->error;
  return false;
}

void Hidapi_device::set_input_buffers(int count) {
  input_buffers_ = count > 0 ? count : 1;
  if (session_) session_->limit = input_buffers_;
}

void Hidapi_device::on_report(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // hidapi hands numbered reports over with their id byte, unnumbered ones without.
  if (lengths_.numbered)
    deliver_data(data[0], data + 1, size - 1);
  else
    deliver_data(0, data, size);
}

void Hidapi_device::on_read_error(const std::u16string& reason) {
  if (error_delivered_) return;
  error_delivered_ = true;
  failure_reason_ = reason;
  deliver_error();
}
