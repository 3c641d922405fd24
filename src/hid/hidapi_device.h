#pragma once
// One plugged HID device on hidapi. While it is open, one worker thread owns the hidapi handle
// and makes every call on it (hidapi is not thread-safe for one device): it reads with a short
// time-out, posts each report and the first read error to the GUI thread as a queued call, and
// performs the writes the GUI thread hands it. Everything public is for the GUI thread.

#include <QObject>
#include <memory>
#include <string>

#include "core/adapter/hid_device.h"
#include "core/journal/journal_file.h"
#include "hid/device_list.h"
#include "hid/report_descriptor.h"

// hidapi's wide strings (UTF-32 on Linux) as UTF-16; null gives the empty string.
std::u16string hid_text(const wchar_t* text);

class Hidapi_device : public Hid_device {
 public:
  // `context` lives on the GUI thread and outlives the device; reports are posted to it.
  Hidapi_device(const Hid_entry& entry, const Report_lengths& lengths, QObject* context);
  ~Hidapi_device() override;
  Hidapi_device(const Hidapi_device&) = delete;
  Hidapi_device& operator=(const Hidapi_device&) = delete;

  std::u16string vendor_name() const override { return entry_.manufacturer; }
  std::u16string product_name() const override { return entry_.product; }
  std::u16string serial_number() const override { return entry_.serial; }
  std::size_t output_report_length() const override { return lengths_.output; }
  std::size_t input_report_length() const override { return lengths_.input; }
  // Hands the report to the worker and waits for its result; false when closed.
  bool write_report(const std::uint8_t* data, std::size_t length) override;
  void set_input_buffers(int count) override;
  std::u16string failure_reason() const override { return failure_reason_; }

  const Hid_entry& entry() const { return entry_; }
  bool is_open() const { return session_ != nullptr; }
  // Locks the device node (another process holding it is a failure), opens the device and
  // starts its worker; on failure returns false and sets `error`.
  bool open(std::u16string& error, bool& permission_denied);
  // Stops and joins the worker, which closes the handle. Reports still on their way are dropped.
  void close();
  // The device is gone: a read that has not failed yet ends in one read error now.
  void removed();

 private:
  struct Session;
  void on_report(const std::uint8_t* data, std::size_t size);
  void on_read_error(const std::u16string& reason);

  Hid_entry entry_;
  Report_lengths lengths_;
  QObject* context_;
  std::shared_ptr<Session> session_;
  Journal_lock node_lock_;  // the device node's, held while open
  int input_buffers_ = 64;
  bool error_delivered_ = false;
  std::u16string failure_reason_;  // hid_error of the last failed write or read
};
