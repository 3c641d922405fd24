#pragma once
// A Hid_device whose reports are written into a list and whose input reports the test pushes.

#include <cstdint>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"

class Scripted_device : public Hid_device {
 public:
  explicit Scripted_device(std::size_t out_length = 65, std::size_t in_length = 65)
      : out_length_(out_length), in_length_(in_length) {}

  std::u16string vendor_name() const override { return u"KALVOS"; }
  std::u16string product_name() const override { return u"Test adapter"; }
  std::u16string serial_number() const override { return u"0001"; }
  std::size_t output_report_length() const override { return out_length_; }
  std::size_t input_report_length() const override { return in_length_; }
  bool write_report(const std::uint8_t* data, std::size_t length) override {
    if (fail_at_write >= 0 && static_cast<int>(written.size()) == fail_at_write) return false;
    written.emplace_back(data, data + length);
    return true;
  }
  void set_input_buffers(int count) override { input_buffers = count; }
  std::u16string failure_reason() const override { return reason; }

  // One input report of the device's input length carrying `payload` with its true count.
  void push(const std::string& payload) { push_counted(payload, payload.size()); }
  // One input report that claims `count` payload bytes; `size` bytes after the id are delivered.
  void push_counted(const std::string& payload, std::size_t count, std::size_t size = 0) {
    std::vector<std::uint8_t> d(size ? size : in_length_ - 1, 0);
    if (d.size() >= 1) d[0] = static_cast<std::uint8_t>(count & 0xFF);
    if (d.size() >= 2) d[1] = static_cast<std::uint8_t>(count >> 8);
    for (std::size_t i = 0; i < payload.size() && 4 + i < d.size(); ++i)
      d[4 + i] = static_cast<std::uint8_t>(payload[i]);
    deliver_data(0, d.data(), d.size());
  }
  void push_raw(const std::vector<std::uint8_t>& d) { deliver_data(0, d.data(), d.size()); }
  void read_error() { deliver_error(); }

  // The frame bytes of all written reports, joined.
  std::string written_payload() const {
    std::string s;
    for (const auto& r : written) {
      const std::size_t n = r[1] + 256u * r[2];
      s.append(reinterpret_cast<const char*>(r.data()) + 5, n);
    }
    return s;
  }

  std::vector<std::vector<std::uint8_t>> written;
  int fail_at_write = -1;
  std::u16string reason;  // what failure_reason() says
  int input_buffers = 0;

 private:
  std::size_t out_length_;
  std::size_t in_length_;
};
