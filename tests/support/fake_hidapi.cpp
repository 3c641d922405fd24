/*
 * Plays the part of hidapi over an in-memory device: reads take reports from an inbox the test
 * fills, and writes are kept in a list. The device's mutex guards that state, and its one
 * condition variable works both ways, waking a pending read when reports arrive and a waiting test
 * when the read counters move. The device has to be set before the code under test opens it.
 */
#include "support/fake_hidapi.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
hid_device* next_device = nullptr;
// Only a hung worker takes this long, even on a loaded machine under sanitizers.
constexpr auto hung = std::chrono::seconds(60);

// Call with the device mutex held. The first call claims the device for its thread, a default id
// meaning unclaimed; a later call from another thread sets a flag that stays set.
void note_caller(hid_device* d) {
  if (d->caller == std::thread::id()) d->caller = std::this_thread::get_id();
  if (d->caller != std::this_thread::get_id()) d->calls_from_two_threads = true;
}
}  // namespace

void fake_hid_next(hid_device* device) { next_device = device; }

void hid_device_::add_reports(int count, unsigned char first) {
  {
    std::lock_guard lock(mutex);
    for (int i = 0; i < count; ++i) {
      // Each report is 64 equal bytes, wrapping past 255: first 254 and count 3 give 254, 255, 0.
      inbox.push_back(std::vector<unsigned char>(64, static_cast<unsigned char>(first + i)));
    }
  }
  changed.notify_all();
}

bool hid_device_::wait_read(int count) {
  std::unique_lock lock(mutex);
  return changed.wait_for(lock, hung, [&] { return reports_read >= count; });
}

bool hid_device_::wait_next_read_call() {
  std::unique_lock lock(mutex);
  // A read that hands out a report leaves both counters equal, say 5 and 5; the next read call
  // makes it 6 > 5, even before it finds anything.
  return changed.wait_for(lock, hung, [&] { return read_calls > last_report_call; });
}

extern "C" {

hid_device* hid_open_path(const char*) { return next_device; }

int hid_write(hid_device* d, const unsigned char* data, size_t length) {
  std::lock_guard lock(d->mutex);
  note_caller(d);
  if (d->fail_writes) return -1;
  d->written.emplace_back(data, data + length);
  return static_cast<int>(length);
}

int hid_read_timeout(hid_device* d, unsigned char* data, size_t length, int milliseconds) {
  std::unique_lock lock(d->mutex);
  note_caller(d);
  ++d->read_calls;
  d->changed.notify_all();
  d->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                      [&] { return !d->inbox.empty() || d->fail_when_empty; });
  // Queued reports are delivered first, so fail_when_empty shows only once the inbox is drained.
  if (d->inbox.empty()) return d->fail_when_empty ? -1 : 0;
  const std::vector<unsigned char> r = std::move(d->inbox.front());
  d->inbox.pop_front();
  const std::size_t n = std::min(length, r.size());
  std::memcpy(data, r.data(), n);
  ++d->reports_read;
  d->last_report_call = d->read_calls;
  lock.unlock();
  d->changed.notify_all();
  return static_cast<int>(n);
}

void hid_close(hid_device* d) {
  {
    std::lock_guard lock(d->mutex);
    note_caller(d);
    d->closed = true;
  }
  d->changed.notify_all();
}

const wchar_t* hid_error(hid_device* d) {
  if (d == nullptr) return L"fake";
  std::lock_guard lock(d->mutex);
  note_caller(d);
  return d->error.c_str();
}

}  // extern "C"
