#pragma once
// Several HID controllers (the real one, the simulated network) seen as one: arrivals and
// removals of all of them come out of this one, and check-out and check-in go to the controller
// that owns the device.

#include <map>
#include <memory>
#include <vector>

#include "core/adapter/hid_device.h"

class Hid_controller_group : public Hid_controller {
 public:
  Hid_controller_group() = default;
  ~Hid_controller_group() override;
  Hid_controller_group(const Hid_controller_group&) = delete;
  Hid_controller_group& operator=(const Hid_controller_group&) = delete;

  // Takes the controller over; add every member before start(). Returns it for the caller's use
  // (e.g. the simulator's fault knobs).
  template <class T>
  T& add(std::unique_ptr<T> controller) {
    T& ref = *controller;
    add_member(std::move(controller));
    return ref;
  }

  void start() override;
  // Asks the owner of `preferred` first, then every member in the order they were added.
  Hid_device* check_out(const std::u16string& product_name, Hid_device* preferred) override;
  void check_in(Hid_device* device) override;

 private:
  void add_member(std::unique_ptr<Hid_controller> controller);

  std::vector<std::unique_ptr<Hid_controller>> members_;
  // Every device between its arrival and its removal, with the member that reported it.
  std::map<Hid_device*, Hid_controller*> owner_;
};
