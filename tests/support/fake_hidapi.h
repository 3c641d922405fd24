#pragma once
// A stand-in for the hidapi calls that Hidapi_device makes, so that its worker thread and the
// hand-off to the GUI thread run without hardware (and under ThreadSanitizer). The test owns
// the device object; hid_open_path hands out the one set with fake_hid_next().

#include <hidapi/hidapi.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct hid_device_ {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::vector<unsigned char>> inbox;  // the reports still to be read
  bool fail_when_empty = false;                  // then reads fail instead of timing out
  bool fail_writes = false;
  std::wstring error = L"fake";  // what hid_error says of the device
  std::vector<std::vector<unsigned char>> written;
  int reports_read = 0;
  int read_calls = 0;        // every hid_read_timeout, with a report or without
  int last_report_call = 0;  // the call that handed out the latest report
  bool closed = false;
  // Every call on the device must come from the one thread that made the first.
  std::thread::id caller;
  bool calls_from_two_threads = false;

  void add_reports(int count, unsigned char first);
  // Blocks until `count` reports have been read (or 60 s passed: a hung worker); true when
  // they were.
  bool wait_read(int count);
  // Blocks until the worker asks for a report again after the latest one it got (or 60 s
  // passed): by then it has kept or dropped that report.
  bool wait_next_read_call();
};

// The device the next hid_open_path returns; null makes it fail.
void fake_hid_next(hid_device* device);
