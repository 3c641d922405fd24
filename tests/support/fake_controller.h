#pragma once
// HID devices with names only, and a controller whose devices the test plugs and unplugs;
// check-out hands out the preferred device when free, otherwise the first free one of the
// name, and refuses the devices the test marks (an open that fails: in use, no permission).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/adapter/hid_device.h"

class Named_device : public Hid_device {
 public:
  Named_device(std::u16string vendor, std::u16string product, std::u16string serial)
      : vendor_(std::move(vendor)), product_(std::move(product)), serial_(std::move(serial)) {}
  std::u16string vendor_name() const override { return vendor_; }
  std::u16string product_name() const override { return product_; }
  std::u16string serial_number() const override { return serial_; }
  std::size_t output_report_length() const override { return 65; }
  std::size_t input_report_length() const override { return 65; }
  bool write_report(const std::uint8_t*, std::size_t) override { return true; }
  void set_input_buffers(int) override {}

 private:
  std::u16string vendor_, product_, serial_;
};

class Fake_controller : public Hid_controller {
 public:
  void start() override { started = true; }
  Hid_device* check_out(const std::u16string& product, Hid_device* preferred) override {
    auto free_of_name = [&](Named_device* d) {
      return d->product_name() == product && std::find(out.begin(), out.end(), d) == out.end() &&
             std::find(refused.begin(), refused.end(), d->serial_number()) == refused.end();
    };
    for (auto& d : devices)
      if (d.get() == preferred && free_of_name(d.get())) return take(d.get());
    for (auto& d : devices)
      if (free_of_name(d.get())) return take(d.get());
    return nullptr;
  }
  void check_in(Hid_device* device) override {
    out.erase(std::remove(out.begin(), out.end(), device), out.end());
  }
  Named_device* plug(std::u16string product, std::u16string serial) {
    devices.push_back(
        std::make_unique<Named_device>(u"KALVOS", std::move(product), std::move(serial)));
    if (on_arrival) on_arrival(devices.back().get());
    return devices.back().get();
  }
  void unplug(Named_device* d) {
    if (on_removal) on_removal(d);
    devices.erase(
        std::find_if(devices.begin(), devices.end(), [d](const auto& p) { return p.get() == d; }));
  }

  bool started = false;
  std::vector<std::u16string> refused;  // serial numbers whose open fails
  std::vector<std::unique_ptr<Named_device>> devices;
  std::vector<Hid_device*> out;

 private:
  Hid_device* take(Named_device* d) {
    out.push_back(d);
    return d;
  }
};
