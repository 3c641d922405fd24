#pragma once
// The seam between the adapter link and a HID device or controller (real: src/hid, simulated:
// src/sim). Everything here is used on the GUI thread only; implementations that read on a
// thread of their own hand every report and read error over to the GUI thread before calling
// the handlers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class Hid_device {
 public:
  // Report id, then the report's bytes after the id byte (byte k is report byte k + 1).
  using Data_handler =
      std::function<void(std::uint8_t report_id, const std::uint8_t* data, std::size_t size)>;
  using Error_handler = std::function<void()>;

  virtual ~Hid_device() = default;

  virtual std::u16string vendor_name() const = 0;
  virtual std::u16string product_name() const = 0;
  virtual std::u16string serial_number() const = 0;

  // Whole report lengths, report id byte included.
  virtual std::size_t output_report_length() const = 0;
  virtual std::size_t input_report_length() const = 0;

  // Writes one whole output report (data[0] is the report id) synchronously.
  virtual bool write_report(const std::uint8_t* data, std::size_t length) = 0;

  // Number of input reports the device may queue while the GUI thread is busy.
  virtual void set_input_buffers(int count) = 0;

  // Why the last failed write or read failed, as the device's library says; empty when it
  // says nothing.
  virtual std::u16string failure_reason() const { return {}; }

  // Handlers may be empty and may be replaced at any time, also from inside a handler call.
  void set_data_handler(Data_handler h) { data_handler_ = std::move(h); }
  void set_error_handler(Error_handler h) { error_handler_ = std::move(h); }

 protected:
  // For implementations: deliver one input report / one read error on the GUI thread.
  void deliver_data(std::uint8_t report_id, const std::uint8_t* data, std::size_t size) {
    const Data_handler h = data_handler_;
    if (h) h(report_id, data, size);
  }
  void deliver_error() {
    const Error_handler h = error_handler_;
    if (h) h();
  }

 private:
  Data_handler data_handler_;
  Error_handler error_handler_;
};

// Lists the plugged HID devices and reports arrivals and removals. Owns its device objects: a
// device pointer stays valid from its arrival until its removal handler has returned.
class Hid_controller {
 public:
  using Device_handler = std::function<void(Hid_device* device)>;

  virtual ~Hid_controller() = default;

  // Schedules the first scan on the event loop; arrivals of plugged devices follow from there.
  virtual void start() = 0;

  // Checks a free device of this product name out and opens it, preferring `preferred` when it
  // is free and of that name. Null when none can be handed out (none free, open failed).
  virtual Hid_device* check_out(const std::u16string& product_name, Hid_device* preferred) = 0;
  // Closes the device and makes it free again. Unknown pointers are ignored.
  virtual void check_in(Hid_device* device) = 0;

  Device_handler on_arrival;
  Device_handler on_removal;
};
